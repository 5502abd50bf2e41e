// How many samples a sweep takes, how fast, and how long the worker may wait for it:
// the arithmetic behind the sweep frame, apart from the slot it is applied to.
#pragma once

#include <cstdint>

namespace lumavo {

struct SweepRequest {
    int startWL = 0; // nm
    int stopWL = 0;  // nm
    int sweepSpeed = 0;
    int averageCount = 1;
    int modelType = 0;
    int rawMode = 0;
    int stepMode = 0; // 0 fixed count, else fixed step
};

enum class SweepRefusal {
    None,
    TooLong,       // over 20 s
    Empty,         // no span, no speed, or no samples left
    SpeedNotFixed, // fixed step at a speed without a step
};

struct SweepPlan {
    SweepRefusal refusal = SweepRefusal::None;
    int sampleCount = 0;
    uint32_t sampleRate = 0;
    int timeoutFactor = 0;
    int stopWL = 0; // the request's, or shortened by the fixed-step cap
};

constexpr int kMaxSampleRate = 20000;
constexpr float kMaxSweepSeconds = 20.0f;

SweepPlan PlanSweep(const SweepRequest &request);

} // namespace lumavo
