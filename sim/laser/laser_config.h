// What the simulated laser is told on the command line: its identity, its range and speed
// limit, the sweep setting code it reports and the reply fault it commits.
#pragma once

#include "world/sim_options.h"

#include <cstdint>
#include <string>

namespace kmrsim {

enum class LaserFault { None, Late, Partial, Silent, Split, BadChecksum };

struct LaserConfig {
    std::string partNumber = "TLS-8800-SIM";
    std::string serialNumber = "SIM-TLS-0001";
    std::string mfgDate = "03/15/2024"; // MM/DD/YYYY
    std::string firmware = "FW2.10";
    std::string hardware = "HW1.3";
    uint32_t minPm = 1500000;
    uint32_t maxPm = 1630000;
    uint16_t maxSpeedNmPerS = 200;
    uint16_t sweepSettingCode = 0;
    uint16_t infoWordCount = 42; // what SNFV answers with; 42 is the laser's own
    LaserFault fault = LaserFault::None;
    int lateMs = 500;  // Late: the pause before each reply
    int splitMs = 150; // Split: the pause between header and rest
    bool trace = false;

    // Throws std::invalid_argument on a bad value.
    static LaserConfig fromOptions(const SimOptions &opts);
    static const char *helpText();
};

} // namespace kmrsim
