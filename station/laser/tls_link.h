// The link to the laser over its own serial port (115200 8N1), and the search of
// COM1..COM30 that finds the laser and the analyzer module. Every exchange is one request
// and one reply on the thread that owns the link; its waits run that thread's Qt events
// (a window's clicks stay live, a worker needs no window).
#pragma once

#include "laser/laser_values.h"
#include "laser/laser_view.h"
#include "laser/tls_info.h"

#include <QSerialPort>
#include <QString>

namespace station {

enum class TlsReadResult {
    Complete, // 9 + 2N bytes (or more) arrived; the checksum may still be wrong
    TimedOut, // first stage: reply untouched; second stage: the part received
    PortFault // the port is closed, or failed and was closed: the reply is incomplete
};

class TlsLink {
public:
    TlsLink(LaserValues &values, LaserView &view);
    TlsLink(const TlsLink &) = delete;
    TlsLink &operator=(const TlsLink &) = delete;

    // The laser port, COMn through the resolver. false when it cannot be opened.
    bool OpenPort(int comNumber);
    void ClosePort();
    bool IsPortOpen() const { return port_.isOpen(); }
    void SetReadBufferSize(qint64 size) { port_.setReadBufferSize(size); }
    LaserValues &Values() { return values_; }

    // Sends one frame; mode 2 appends value as eight hex digits first. On return frameText
    // also holds the checksum. false when nothing was sent: a frame whose text does not
    // match lastIndex, a mode-2 value outside 32 bits (both reported in DisplayInfo), or a
    // port fault (not reported: the calling step has its own box).
    bool SendTlsCommand(int mode, int lastIndex, qint64 value, QString &frameText);
    // Collects one reply as hex text and the checksum computed over it.
    TlsReadResult ReadTlsReply(QString &reply, QString &checksum);
    void ShowTlsErrorCode(const QString &code);

    // SNFV into the discovered-device lines (discovery) / the laser lines and values.
    bool QueryDeviceInfo(TlsInfoFields &fields);
    bool ReadTlsInfoFields(TlsInfoFields &fields);
    // RDSW into SweepSettingCode; code 1 puts "120" into the speed field.
    bool ReadSweepSetting();
    // GOWL to the wavelength in Text4 after the range check. true when the laser took it.
    bool SetTlsWavelength();
    // SWST from the sweep fields; false (with the reason in DisplayInfo) when a field does
    // not fit its words. The caller reads the reply.
    bool SendSweepStart(const QString &startNm, const QString &stopNm, const QString &speed);

    // The laser's operations as one exchange each; the reply as hex text (what arrived,
    // empty when nothing did). Emission on also reads the sweep setting afterwards.
    QString SetEmission(bool on);
    // SWST from the fields: false (nothing sent, the reason in DisplayInfo) when the port
    // is closed or a field does not fit its words; otherwise reply holds the answer.
    bool StartSweep(const QString &startNm, const QString &stopNm, const QString &speed,
                    QString &reply);
    QString StopSweep();

    // Device discovery over COM1..COM30 (leaves every port closed).
    void ScanComPorts();
    // The start-up's discovery: silent 100 ms time-outs during the search, then 10 s
    // time-outs that are reported.
    void DiscoverDevicesAtStartup();

private:
    bool SendInfoRequest(int mode, QString &reply);
    void ReportTimeout();
    TlsReadResult PortVanished();

    LaserValues &values_;
    LaserView &view_;
    QSerialPort port_;
};

} // namespace station
