// The analyzer module's identity as Lumavo_Get_Info hands it out (150 bytes), decoded once
// for every face.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace station {

inline constexpr int kModuleInfoBytes = 150;

struct ModuleIdentity {
    bool valid = false;        // a block was read
    std::string partNumber;    // P/N, bytes 0..19
    std::string serialNumber;  // S/N, 20..39
    std::string date;          // M/D, 40..49
    std::string firmware;      // F/V, 50..57
    std::string hardware;      // H/V, 58..69
    double temperatureC = 0.0; // bytes 70..71, big-endian tenths of a degree
    std::string modelName;     // 72..91, from the calibration record
    int inputChannels = 0;     // byte 93: 1 or 2
    // Calibrated ranges: the power reference (pm) and the frequency clock (nm x 1000).
    std::int32_t powerRefStartPm = 0, powerRefStopPm = 0;
    std::int32_t fclkStartPm = 0, fclkStopPm = 0;
    std::array<unsigned char, kModuleInfoBytes> raw{};
};

// Text fields lose their zero bytes (anywhere in the field, as the window shows them).
ModuleIdentity DecodeModuleInfo(const unsigned char (&info)[kModuleInfoBytes]);

// The sweep band a two-letter code names ("CB" -> 1520..1570 nm); false for any other code.
bool BandOfCode(const std::string &code, int &startNm, int &stopNm);
// The band a part number names at its characters 3..4 ("KMRCB..." -> 1520..1570 nm).
bool BandOfPartNumber(const std::string &partNumber, int &startNm, int &stopNm);

} // namespace station
