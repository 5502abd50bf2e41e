#include "library/module_identity.h"

#include <algorithm>
#include <cstring>

namespace station {

namespace {

std::string fieldText(const unsigned char *bytes, int size) {
    std::string text;
    for (int i = 0; i < size; ++i)
        if (bytes[i] != 0)
            text += static_cast<char>(bytes[i]);
    return text;
}

std::int32_t bigEndian32(const unsigned char *bytes) {
    const std::uint32_t v = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                            (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

struct Band {
    const char *code;
    int start, stop;
};
constexpr Band kBands[] = {
    {"OB", 1260, 1340}, {"EB", 1350, 1450}, {"SB", 1450, 1530}, {"CB", 1520, 1570},
    {"LB", 1570, 1610}, {"OE", 1260, 1450}, {"FB", 1250, 1650},
};

} // namespace

ModuleIdentity DecodeModuleInfo(const unsigned char (&info)[kModuleInfoBytes]) {
    ModuleIdentity id;
    id.valid = true;
    std::copy(std::begin(info), std::end(info), id.raw.begin());
    id.partNumber = fieldText(info, 20);
    id.serialNumber = fieldText(info + 20, 20);
    id.date = fieldText(info + 40, 10);
    id.firmware = fieldText(info + 50, 8);
    id.hardware = fieldText(info + 58, 12);
    id.temperatureC = static_cast<float>(info[70] * 256 + info[71]) / 10.0f;
    id.modelName = fieldText(info + 72, 20);
    id.inputChannels = info[93];
    id.powerRefStartPm = bigEndian32(info + 94);
    id.powerRefStopPm = bigEndian32(info + 98);
    id.fclkStartPm = bigEndian32(info + 102);
    id.fclkStopPm = bigEndian32(info + 106);
    return id;
}

bool BandOfPartNumber(const std::string &partNumber, int &startNm, int &stopNm) {
    if (partNumber.size() < 5)
        return false;
    const std::string code = partNumber.substr(3, 2);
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
