/*
 * Turns the module's 150-byte info block into a ModuleIdentity through the library's own decoder,
 * and maps two-letter band codes to sweep ranges in nanometres from one fixed table.
 * BandOfPartNumber cuts the code out of a part number and hands it to BandOfCode, so both read the
 * same table.
 */
#include "library/module_identity.h"

#include "lumavo_info.h"

#include <algorithm>

namespace station {

namespace {

struct Band {
    const char *code;
    int start, stop;
};
// Searched front to back by exact string match. The ranges overlap (OE spans OB and EB), but each
// code appears once, so the order changes no result.
constexpr Band kBands[] = {
    {"OB", 1260, 1340}, {"EB", 1350, 1450}, {"SB", 1450, 1530}, {"CB", 1520, 1570},
    {"LB", 1570, 1610}, {"OE", 1260, 1450}, {"FB", 1250, 1650},
};

} // namespace

ModuleIdentity DecodeModuleInfo(const unsigned char (&info)[kModuleInfoBytes]) {
    // The library's one decoder of the block, shared with C callers and kmrscan.
    LumavoInfo decoded;
    Lumavo_Decode_Info(info, &decoded);
    ModuleIdentity id;
    id.valid = true;
    // raw keeps the whole block as received, next to the decoded fields.
    std::copy(std::begin(info), std::end(info), id.raw.begin());
    id.partNumber = decoded.partNumber;
    id.serialNumber = decoded.serialNumber;
    id.date = decoded.manufactureDate;
    id.firmware = decoded.firmwareVersion;
    id.hardware = decoded.hardwareVersion;
    // Tenths of a degree to degrees: 253 becomes 25.3.
    id.temperatureC = static_cast<float>(decoded.temperatureTenths) / 10.0f;
    id.modelName = decoded.modelName;
    id.inputChannels = decoded.inputChannels;
    id.powerRefStartPm = decoded.powerRangeStartPm;
    id.powerRefStopPm = decoded.powerRangeStopPm;
    id.fclkStartPm = decoded.clockRangeStartPm;
    id.fclkStopPm = decoded.clockRangeStopPm;
    return id;
}

bool BandOfPartNumber(const std::string &partNumber, int &startNm, int &stopNm) {
    // The size check keeps substr(3, 2) within the string: "KMRCB..." yields "CB", giving
    // 1520..1570 nm. On false, startNm and stopNm are left untouched.
    return partNumber.size() >= 5 && BandOfCode(partNumber.substr(3, 2), startNm, stopNm);
}

bool BandOfCode(const std::string &code, int &startNm, int &stopNm) {
    for (const Band &band : kBands) {
        if (code == band.code) {
            startNm = band.start;
            stopNm = band.stop;
            return true;
        }
    }
    return false;
}

} // namespace station
