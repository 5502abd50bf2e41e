// The table of ten analyzer slots: which handle and port each slot holds, and each slot's
// job state. Exports, link readers, parsers and scan workers share them, so each value
// is atomic.
#pragma once

#include "base/job_state.h"

#include <atomic>
#include <cstdint>

namespace lumavo {

constexpr int kSlotCount = 10;
constexpr int kFirstHandle = 1001;

struct SlotTable {
    std::atomic<int32_t> Handle[kSlotCount];    // 1001 + slot, -1 while free
    std::atomic<int32_t> PortIndex[kSlotCount]; // 0 = COM1
    JobState Job[kSlotCount];

    SlotTable() {
        for (int s = 0; s < kSlotCount; ++s) {
            Handle[s] = -1;
            PortIndex[s] = -1;
        }
    }
};

} // namespace lumavo
