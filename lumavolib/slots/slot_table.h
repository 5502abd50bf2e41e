// The table of ten analyzer slots: parallel arrays of signed 32-bit values indexed by
// slot 0..9. Exports, link readers, parsers and scan workers share them, so each value
// is atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumavo {

constexpr int kSlotCount = 10;
constexpr int kFirstHandle = 1001;

struct SlotTable {
    std::atomic<int32_t> Handle[kSlotCount];     // 1001 + slot, -1 while free
    std::atomic<int32_t> PortIndex[kSlotCount];  // 0 = COM1
    std::atomic<int32_t> ScanStatus[kSlotCount]; // 0 running/none, 1 done, < 0 error code
    std::atomic<int32_t> CommandAck[kSlotCount]; // -4 pending, 1 answered
    std::atomic<int32_t> StopFlag[kSlotCount];   // 1 stop requested or idle
    std::atomic<int32_t> Connected[kSlotCount];
    std::atomic<int32_t> TlsOn[kSlotCount];
    std::atomic<int32_t> LogResult[kSlotCount];
    std::atomic<int32_t> FclkLoaded[kSlotCount];
    std::atomic<int32_t> WorkerId[kSlotCount];   // non-zero exactly while a worker runs
    std::atomic<int32_t> JobKind[kSlotCount];    // 3 full, 8 single channel, 9 logging
    std::atomic<int32_t> LastError[kSlotCount];

    SlotTable() {
        for (int s = 0; s < kSlotCount; ++s) {
            Handle[s] = -1;
            PortIndex[s] = -1;
            ScanStatus[s] = 0;
            CommandAck[s] = 0;
            StopFlag[s] = 1;
            Connected[s] = 0;
            TlsOn[s] = 0;
            LogResult[s] = 0;
            FclkLoaded[s] = 0;
            WorkerId[s] = 0;
            JobKind[s] = 0;
            LastError[s] = 0;
        }
    }
};

} // namespace lumavo
