// Values the library keeps once for all slots.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumavo {

struct LibraryGlobals {
    std::atomic<int32_t> ShowMessages{0};
    std::atomic<int32_t> ClockCompensation{1};
    // Saturation limits of CH-1, CH-2, CH-3: set by the most recently parsed calibration
    // table, for every module.
    std::atomic<int32_t> SaturationLimitCh1{15800};
    std::atomic<int32_t> SaturationLimitCh2{15800};
    std::atomic<int32_t> SaturationLimitCh3{15800};
};

} // namespace lumavo
