// Switches the library keeps once for all modules; the exports set them.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumavo {

struct LibrarySettings {
    std::atomic<int32_t> ShowMessages{0};
    std::atomic<int32_t> ClockCompensation{1};
};

} // namespace lumavo
