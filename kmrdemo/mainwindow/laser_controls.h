// The laser's steps: whether a laser is used, its port, its information, emission on/off
// and the sweep. The exchanges themselves are TlsLink's.
#pragma once

#include <QString>

namespace station {
class TlsLink;
struct TlsInfoLines;
} // namespace station

namespace kmrdemo {

using namespace station;

struct Form1Context;

class LaserControls {
public:
    LaserControls(Form1Context &ctx, TlsLink &link) : ctx_(ctx), link_(link) {}
    void connectSignals();

    void laserUsedClicked(); // CheckTLS
    void setPort();          // SetTLSComPort
    void showInfo();         // ReadTLSInfo
    void laserOnOff();       // TLSOnOff, by its position
    void sweepStartStop();   // StartStopSweep, by its position

private:
    void laserOn();
    void laserOff();
    void sweepOn();
    void sweepOff();
    void reportStatus(const QString &reply);
    Form1Context &ctx_;
    TlsLink &link_;
};

// The laser information list in the language given (1 English, 2 Chinese).
QString laserInfoList(const TlsInfoLines &lines, int languageMode);

} // namespace kmrdemo
