/*
 * Turns command-line options into the module's identity fields, checking the band length, the
 * date's shape and the temperature range. It then packs the fields into the fixed 80-byte block,
 * cutting each text field to its slot and storing the temperature as a big-endian count of tenths.
 */
#include "module/module_identity.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kmrsim {

namespace {

void putText(std::array<uint8_t, 80> &out, size_t at, size_t size, const std::string &s) {
    // Copies at most size bytes and leaves the rest of the slot as the zeros the array was filled
    // with, so a longer string is cut, not rejected.
    std::copy_n(s.begin(), std::min(size, s.size()), out.begin() + static_cast<long>(at));
}

bool isDate(const std::string &d) {
    if (d.size() != 10 || d[2] != '/' || d[5] != '/')
        return false;
    // Only the digit positions and the slashes are checked, not month or day ranges.
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (d[i] < '0' || d[i] > '9')
            return false;
    return true;
}

} // namespace

std::string modelSuffix(int modelType) {
    static const char *names[] = {"100", "200", "100DC", "100M", "200EF", "200DC"};
    // A model outside 0..5 still yields a suffix instead of throwing; e.g. model 7 gives X7.
    return modelType >= 0 && modelType <= 5 ? names[modelType] : "X" + std::to_string(modelType);
}

ModuleIdentity ModuleIdentity::fromOptions(const SimOptions &opts) {
    ModuleIdentity id;
    std::string band = opts.get("band", "CB");
    if (band.size() != 2)
        throw std::invalid_argument("--band needs two characters, e.g. CB");
    id.productNumber =
        opts.get("pn", "KMR" + band + "-" + modelSuffix(static_cast<int>(opts.getInt("model", 0))));
    id.serialNumber = opts.get("serial", "SIM26120001");
    id.manufactureDate = opts.get("mfg-date", "12/01/2026");
    if (!isDate(id.manufactureDate))
        throw std::invalid_argument("--mfg-date needs MM/DD/YYYY");
    id.firmware = opts.get("fw-version", "3.21.07");
    id.hardware = opts.get("hw-version", "KMR-HW-B2");
    double t = opts.getDouble("temperature", 27.1);
    // The upper bound is the largest value whose tenths fit in 16 bits: 6553.5 * 10 = 65535.
    if (t < 0 || t > 6553.5)
        throw std::invalid_argument("--temperature must lie in 0..6553.5");
    // Rounded to the nearest tenth; e.g. 27.14 becomes 271.
    id.temperatureTenths = static_cast<uint16_t>(std::lround(t * 10));
    return id;
}

std::array<uint8_t, 80> ModuleIdentity::encode() const {
    std::array<uint8_t, 80> out{};
    putText(out, 0, 20, productNumber);
    putText(out, 20, 20, serialNumber);
    putText(out, 40, 10, manufactureDate);
    putText(out, 50, 8, firmware);
    putText(out, 58, 12, hardware);
    // Reply bytes 79-80: where the operator program reads the module temperature.
    out[70] = static_cast<uint8_t>(temperatureTenths >> 8);
    out[71] = static_cast<uint8_t>(temperatureTenths & 0xFF);
    return out;
}

} // namespace kmrsim
