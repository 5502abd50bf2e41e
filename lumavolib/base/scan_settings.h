// The per-slot job record: 30 signed 32-bit values (two of them floats), by position.
// Scan starts, the sweep frame and the calibration write it; frame building and data
// processing read it. The worker reads it while the caller's thread may start the next
// job, so every value is atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumavo {

struct ScanSettings {
    std::atomic<int32_t> SweepSpeed{0};       // 0: nm/s
    std::atomic<int32_t> StartWL{0};          // 1: nm
    std::atomic<int32_t> StopWL{0};           // 2: nm; shortened by the fixed-step frame
    std::atomic<int32_t> AverageCount{0};     // 3: 1..255
    std::atomic<int32_t> Unused[10]{};        // 4..13
    std::atomic<float> PowerOffsetA{0.0f};    // 14: dB, from the calibration
    std::atomic<float> PowerOffsetB{0.0f};    // 15: dB, from the calibration
    std::atomic<int32_t> Channel{0};          // 16
    std::atomic<int32_t> LogPoints{0};        // 17
    std::atomic<int32_t> LogCodeA{0};         // 18
    std::atomic<int32_t> LogCodeB{0};         // 19
    std::atomic<int32_t> ModelType{0};        // 20: 0..5 KMR-100 .. KMR-200DC
    std::atomic<int32_t> SampleCount{0};      // 21: samples per channel of the sweep
    std::atomic<int32_t> DataLength{0};       // 22: output points, 1..20001
    std::atomic<int32_t> TimeoutFactor{0};    // 23: capped at 50
    std::atomic<int32_t> DarkOffsetSign{0};   // 24
    std::atomic<int32_t> DarkOffsetTias45{0}; // 25
    std::atomic<int32_t> DarkOffsetTias1{0};  // 26
    std::atomic<int32_t> DarkOffsetRef{0};    // 27
    std::atomic<int32_t> RawMode{0};          // 28
    std::atomic<int32_t> StepMode{0};         // 29: 0 fixed count, non-zero fixed step
};

} // namespace lumavo
