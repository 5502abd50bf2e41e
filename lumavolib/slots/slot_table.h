// The table of ten slots: which handle and port each holds. A handle names the module of
// its slot; the modules themselves belong to the library object.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumavo {

constexpr int kSlotCount = 10;
constexpr int kFirstHandle = 1001;

struct SlotTable {
    std::atomic<int32_t> Handle[kSlotCount];    // 1001 + slot, -1 while free
    std::atomic<int32_t> PortIndex[kSlotCount]; // 0 = COM1

    SlotTable() {
        for (int s = 0; s < kSlotCount; ++s) {
            Handle[s] = -1;
            PortIndex[s] = -1;
        }
    }
};

} // namespace lumavo
