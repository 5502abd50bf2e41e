// The analyzer's steps: open its port, connect, show its information, stop its scan.
#pragma once

#include <QString>

namespace kmrdemo {

struct Form1Context;

class AnalyzerControls {
public:
    explicit AnalyzerControls(Form1Context &ctx) : ctx_(ctx) {}
    void connectSignals();

    void setPort();         // SetKMRComPort
    void connectAnalyzer(); // SetConnection
    void showInfo();        // ReadKMRInfo
    void stopScan();        // StopKMRScan

private:
    void applyBand();
    Form1Context &ctx_;
};

// The library's result for a performed stop.
inline constexpr int kStoppedCode = -9;

// The stop step's report of a performed stop (blue), also shown when the stopped
// measurement ends.
void showStopConfirmation(Form1Context &ctx, int code);

// The start and stop wavelengths (nm texts) of a band code ("OB", "CB", ...); false for an
// unknown code.
bool bandRange(const QString &code, QString &start, QString &stop);

// The information list of a module: library version and the 151-byte information buffer.
QString analyzerInfoList(const char (&version)[9], const unsigned char (&info)[151]);

} // namespace kmrdemo
