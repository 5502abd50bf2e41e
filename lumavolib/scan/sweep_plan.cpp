#include "scan/sweep_plan.h"

#include "base/model_profile.h"
#include "scan/fixed_step_table.h"

#include <climits>
#include <cstdlib>

namespace lumavo {

namespace {

// trunc(average * seconds * scale + 0.5), the product in single precision as ever; kept
// inside int for average counts no export lets through.
int TimeoutFactor(int averageCount, float seconds, double scale) {
    const double factor = static_cast<float>(averageCount) * seconds * scale + 0.5;
    if (factor >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (factor <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(factor);
}

} // namespace

SweepPlan PlanSweep(const SweepRequest &request) {
    SweepPlan plan;
    plan.stopWL = request.stopWL;
    const long long spanNm = std::llabs(static_cast<long long>(request.stopWL) - request.startWL);
    // A zero span or speed has no duration to divide by (and would drive the rate loop
    // below to zero samples): refuse rather than divide.
    if (request.sweepSpeed <= 0 || spanNm == 0) {
        plan.refusal = SweepRefusal::Empty;
        return plan;
    }
    const float seconds = static_cast<float>(spanNm) / static_cast<float>(request.sweepSpeed);
    if (seconds > kMaxSweepSeconds) {
        plan.refusal = SweepRefusal::TooLong;
        return plan;
    }

    if (request.stepMode == 0) {
        int base = request.rawMode != 0 ? 5000 : ProfileOf(request.modelType).sweepSamples;
        // The module samples at most 20,000 times a second.
        auto rate = static_cast<long long>(static_cast<float>(base) / seconds);
        while (rate > kMaxSampleRate && base > 0) {
            --base;
            rate = static_cast<long long>(static_cast<float>(base) / seconds);
        }
        if (base == 0) {
            plan.refusal = SweepRefusal::Empty;
            return plan;
        }
        plan.sampleRate = static_cast<uint32_t>(rate);
        plan.timeoutFactor = TimeoutFactor(request.averageCount, seconds, 1.0);
        plan.sampleCount = base;
        return plan;
    }

    const FixedStep *step = FindFixedStep(request.sweepSpeed);
    if (step == nullptr) {
        plan.refusal = SweepRefusal::SpeedNotFixed;
        return plan;
    }
    long long count = spanNm * 1000 / step->stepPm;
    const int cap = ProfileOf(request.modelType).fixedStepCap;
    if (count > cap) {
        count = cap;
        const int reach = cap * step->stepPm / 1000;
        plan.stopWL =
            request.stopWL < request.startWL ? request.startWL - reach : request.startWL + reach;
    }
    plan.sampleRate = static_cast<uint32_t>(step->sampleRate);
    plan.timeoutFactor = TimeoutFactor(request.averageCount, seconds, 2.0);
    plan.sampleCount = static_cast<int>(count);
    return plan;
}

} // namespace lumavo
