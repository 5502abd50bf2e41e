// Values the library keeps once for all slots.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumavo {

struct LibraryGlobals {
    std::atomic<int32_t> ShowMessages{0};
    std::atomic<int32_t> ClockCompensation{1};
};

} // namespace lumavo
