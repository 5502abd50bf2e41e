// The physics' own options: device under test, noise, the sweep when no laser is simulated,
// and the faults of the light path and of the block sequence (listed in sim/README.md).
#pragma once

#include "world/sim_options.h"

#include <array>
#include <string>

namespace kmrsim {

struct ScanOptions {
    std::string device = "thru";
    std::string truthOut; // empty: <com-dir>/kmrsim-truth.json
    bool noise = true;
    unsigned long seed = 1;
    double sweepStartNm = 1520.0; // without a simulated laser
    double sweepStopNm = 1570.0;
    double sweepSpeedNmPerS = 100.0;
    double powerMeterNm = 1550.0; // without a simulated laser
    double laserPeakDbm = 5.0;
    int readingTenths = -100000; // below -32768: the calibration's own reading
    bool paced = false;

    std::array<bool, 3> saturate{false, false, false}; // CH-1, CH-2, CH-3
    bool missedFringe = false;
    bool wrongClockSpacing = false;
    // Block faults hit blockFaultCount requests (0: every one) from the blockFaultAt-th
    // block request after a sweep (1 = the first).
    enum class BlockFault {
        None,
        Silent,
        BadChecksum,
        Duplicate,
        Ckin,
        Unknown,
        OtherChannel,
        Empty
    };
    BlockFault blockFault = BlockFault::None;
    int blockFaultAt = 2;
    int blockFaultCount = 1;

    // Logging faults: the reply says it carries no value; or, after the reply, frames
    // nobody asked for: the eight calibration pages of another model, or a page 7 whose
    // table fails its CRC.
    enum class LogFault { None, Empty, ForeignPages, BadPage7 };
    LogFault logFault = LogFault::None;

    // Throws std::invalid_argument for a bad value.
    static ScanOptions fromOptions(const SimOptions &opts);
    static const char *helpText();
};

} // namespace kmrsim
