// The values the laser link keeps for the rest of the program: the main window owns one
// LaserValues and hands it to the link; the sweep, measurement and language steps read it.
#pragma once

#include <QString>
#include <cstdint>

namespace station {

// Each line as shown by the information list, CR LF at the end (the W/L line has none).
struct TlsInfoLines {
    QString partNumber;
    QString serialNumber;
    QString dateEnglish; // month/day/year
    QString dateChinese; // year年month月day日
    QString firmware;
    QString hardware;
    QString laserState;      // laser read only
    QString wavelengthRange; // laser read only: "min-max (nm)"
};

struct LaserValues {
    int16_t LanguageMode = 1; // 1 English, 2 Chinese
    // 100 during discovery, 10000 afterwards.
    int32_t ReplyTimeoutMs = 10000;
    // 0: time-outs pass silently (discovery); 1: both stages report them.
    int16_t ReportTimeouts = 1;
    // From the last laser information with N = 42; 0 until then.
    float LaserMinWavelengthNm = 0.0f;
    float LaserMaxWavelengthNm = 0.0f;
    int32_t LaserStateCode = 0;
    // RDSW answer: 100 before the first read, 0 after a rejected one.
    int32_t SweepSettingCode = 100;

    TlsInfoLines DiscoveredDeviceLines; // highest-numbered port opened by discovery
    TlsInfoLines LaserInfoLines;        // the laser information display
};

} // namespace station
