// Sample counts, rates, time-out factors and the fixed-step cap of the sweep frame.
#include "scan/fixed_step_table.h"
#include "scan/sweep_plan.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using lumavo::PlanSweep;
using lumavo::SweepRefusal;
using lumavo::SweepRequest;

// One row's expectations; count, rate, factor and stop are compared only when refusal is None, so
// refused rows leave them at zero.
struct PlanCase {
    const char *name;
    SweepRequest request;
    SweepRefusal refusal;
    int sampleCount;
    uint32_t sampleRate;
    int timeoutFactor;
    int stopWL;
};

// Fills the fields in the order start, stop, speed, average count, model, raw and step mode, so
// each case row reads left to right in that order.
SweepRequest Request(int start, int stop, int speed, int average, int model, int raw, int step) {
    SweepRequest r;
    r.startWL = start;
    r.stopWL = stop;
    r.sweepSpeed = speed;
    r.averageCount = average;
    r.modelType = model;
    r.rawMode = raw;
    r.stepMode = step;
    return r;
}

// In fixed-count rows the duration is span over speed, and the rate is count over duration: 100 nm
// at 100 lasts 1 s, so 10000 samples give 10000 per second. 10 nm at 40 lasts 0.25 s, and 9000
// samples would need 36000 per second, so the row expects 5000 samples at the 20000 cap. The
// factor follows duration times average count: 2.5 s times 7 is 17.5, expected as 18. 100 nm at 5
// lasts 20 s and gives 450 per second.
TEST(SweepPlan, CountsRatesAndTimeoutFactors) {
    // Fixed-step rows take rate and step from the table: 40 nm in 5 pm steps is 8000 samples. 60
    // nm would be 12000, above model 0's 9000, so the sweep ends 9000 × 5 pm = 45 nm from its
    // start, at 1545, or at 1555 going down from 1600. Model 1 at speed 80 uses 4 pm steps: 25000
    // samples exceed its 22000, leaving 88 nm and a stop at 1588.
    const PlanCase cases[] = {
        // Fixed count: 9000 or 10000 samples (5000 raw), never above 20,000 per second.
        {"model 1, 1 s", Request(1500, 1600, 100, 3, 1, 0, 0), SweepRefusal::None, 10000, 10000, 3,
         1600},
        {"model 0, 1 s", Request(1500, 1600, 100, 1, 0, 0, 0), SweepRefusal::None, 9000, 9000, 1,
         1600},
        {"model 4 counts like model 1", Request(1500, 1600, 50, 1, 4, 0, 0), SweepRefusal::None,
         10000, 5000, 2, 1600},
        {"raw mode", Request(1500, 1600, 100, 1, 1, 1, 0), SweepRefusal::None, 5000, 5000, 1, 1600},
        {"too fast for 9000 samples", Request(1550, 1560, 40, 1, 0, 0, 0), SweepRefusal::None, 5000,
         20000, 0, 1560},
        {"rounded time-out factor", Request(1500, 1550, 20, 7, 0, 0, 0), SweepRefusal::None, 9000,
         3600, 18, 1550},
        {"reverse sweep", Request(1600, 1500, 100, 1, 0, 0, 0), SweepRefusal::None, 9000, 9000, 1,
         1500},
        // 102 / 5 passes the whole-second test of the export, 20.4 s does not pass here.
        {"20.4 s", Request(1500, 1602, 5, 1, 0, 0, 0), SweepRefusal::TooLong, 0, 0, 0, 1602},
        {"exactly 20 s", Request(1500, 1600, 5, 1, 0, 0, 0), SweepRefusal::None, 9000, 450, 20,
         1600},
        {"no span", Request(1550, 1550, 100, 1, 0, 0, 0), SweepRefusal::Empty, 0, 0, 0, 1550},
        {"no speed", Request(1500, 1600, 0, 1, 0, 0, 0), SweepRefusal::Empty, 0, 0, 0, 1600},
        {"too fast to sample at all", Request(1550, 1551, 100000, 1, 0, 0, 0), SweepRefusal::Empty,
         0, 0, 0, 1551},

        // Fixed step: rate and step from the table, capped counts shorten the sweep.
        {"step, under the cap", Request(1500, 1540, 100, 1, 0, 0, 1), SweepRefusal::None, 8000,
         20000, 1, 1540},
        {"step, capped on model 0", Request(1500, 1560, 100, 1, 0, 0, 1), SweepRefusal::None, 9000,
         20000, 1, 1545},
        {"step, capped downwards", Request(1600, 1540, 100, 1, 0, 0, 1), SweepRefusal::None, 9000,
         20000, 1, 1555},
        {"step, model 1 cap", Request(1500, 1600, 80, 2, 1, 0, 1), SweepRefusal::None, 22000, 20000,
         5, 1588},
        {"step, time-out doubled", Request(1500, 1600, 400, 10, 0, 0, 1), SweepRefusal::None, 5000,
         20000, 5, 1600},
        {"step, a speed without a step", Request(1500, 1560, 90, 1, 0, 0, 1),
         SweepRefusal::SpeedNotFixed, 0, 0, 0, 1560},
        {"step mode -1 is a fixed step too", Request(1500, 1540, 100, 1, 0, 0, -1),
         SweepRefusal::None, 8000, 20000, 1, 1540},

        // An average count no export lets through still gives a factor, not an overflow.
        {"huge average count", Request(1500, 1600, 5, INT_MAX, 0, 0, 0), SweepRefusal::None, 9000,
         450, INT_MAX, 1600},
        {"huge average count, step", Request(1500, 1560, 100, INT_MAX, 0, 0, 1), SweepRefusal::None,
         9000, 20000, INT_MAX, 1545},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const lumavo::SweepPlan plan = PlanSweep(c.request);
        EXPECT_EQ(plan.refusal, c.refusal);
        if (c.refusal != SweepRefusal::None)
            continue;
        EXPECT_EQ(plan.sampleCount, c.sampleCount);
        EXPECT_EQ(plan.sampleRate, c.sampleRate);
        EXPECT_EQ(plan.timeoutFactor, c.timeoutFactor);
        EXPECT_EQ(plan.stopWL, c.stopWL);
        // Whatever the row, no accepted plan may exceed 20000 samples per second.
        EXPECT_LE(plan.sampleRate, 20000u);
    }
}

// Each rate equals speed divided by step: 400 nm/s over 20 pm gives 20000 per second, and 50 nm/s
// over 4 pm gives 12500.
TEST(FixedStepTable, HoldsTheModuleSpeeds) {
    const int speeds[] = {400, 300, 200, 160, 150, 120, 100, 80, 60, 50};
    const int rates[] = {20000, 15000, 20000, 16000, 15000, 12000, 20000, 20000, 12000, 12500};
    const int steps[] = {20, 20, 10, 10, 10, 10, 5, 4, 5, 4};
    for (int i = 0; i < 10; ++i) {
        const lumavo::FixedStep *step = lumavo::FindFixedStep(speeds[i]);
        ASSERT_NE(step, nullptr) << speeds[i];
        EXPECT_EQ(step->sampleRate, rates[i]);
        EXPECT_EQ(step->stepPm, steps[i]);
    }
    // Speeds between or beyond the listed ones, zero and negative ones included, have no entry;
    // speed 90 is the one the sweep plan refuses as SpeedNotFixed.
    for (int speed : {0, 90, 40, 500, -100})
        EXPECT_EQ(lumavo::FindFixedStep(speed), nullptr) << speed;
}

} // namespace
