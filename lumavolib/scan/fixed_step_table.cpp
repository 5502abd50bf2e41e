/*
 * Maps a laser sweep speed to its fixed sample rate and step.
 */
#include "scan/fixed_step_table.h"

namespace lumavo {

namespace {

// Each row keeps stepPm = sweepSpeed × 1000 / sampleRate, e.g. 400 × 1000 / 20000 = 20.
constexpr FixedStep kFixedSteps[] = {
    {400, 20000, 20}, {300, 15000, 20}, {200, 20000, 10}, {160, 16000, 10}, {150, 15000, 10},
    {120, 12000, 10}, {100, 20000, 5},  {80, 20000, 4},   {60, 12000, 5},   {50, 12500, 4},
};

} // namespace

// Linear search; an unlisted speed such as 90 gives nullptr.
const FixedStep *FindFixedStep(int sweepSpeed) {
    for (const FixedStep &step : kFixedSteps) {
        if (step.sweepSpeed == sweepSpeed)
            return &step;
    }
    return nullptr;
}

} // namespace lumavo
