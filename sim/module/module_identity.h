// The module's identity block, the 80 bytes after the status word of the "SNFV" reply:
// P/N (20), S/N (20), M/D "MM/DD/YYYY" (10), F/V (8), H/V (12), the temperature in tenths
// of a degree (2 bytes, high first), 8 spare bytes. Text fields are zero-padded.
#pragma once

#include "world/sim_options.h"

#include <array>
#include <cstdint>
#include <string>

namespace kmrsim {

struct ModuleIdentity {
    std::string productNumber; // "KMR" + band code + "-" + model
    std::string serialNumber;
    std::string manufactureDate; // MM/DD/YYYY
    std::string firmware;
    std::string hardware;
    uint16_t temperatureTenths = 0;

    // From --band, --model, --serial, --mfg-date, --fw-version, --hw-version, --temperature.
    // Throws std::invalid_argument on a malformed value.
    static ModuleIdentity fromOptions(const SimOptions &opts);

    std::array<uint8_t, 80> encode() const;
};

// "100", "200", "100DC", "100M", "200EF", "200DC" for models 0..5.
std::string modelSuffix(int modelType);

} // namespace kmrsim
