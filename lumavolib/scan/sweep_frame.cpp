/*
 * Copies the module's ScanSettings into a SweepRequest, has PlanSweep choose sample count, rate
 * and timeout, and only then writes the plan back into the settings and the sample axis before
 * filling the frame's values. A refused plan returns before anything is written, so the settings
 * keep what the caller set. The worker's sweep later reads SampleCount, TimeoutFactor and StopWL
 * from those settings.
 */
#include "scan/sweep_frame.h"

#include "data/ruvize_data.h"
#include "scan/module.h"
#include "scan/scan_texts.h"
#include "scan/sweep_plan.h"

namespace lumavo {

bool BuildSweepFrame(Module &module, int firstKind, int firstBlockLimit, CommandFrame &frame) {
    ScanSettings &s = module.settings;
    SweepRequest request;
    request.startWL = s.StartWL.load();
    request.stopWL = s.StopWL.load();
    request.sweepSpeed = s.SweepSpeed.load();
    request.averageCount = s.AverageCount.load();
    request.modelType = s.ModelType.load();
    request.rawMode = s.RawMode.load();
    request.stepMode = s.StepMode.load();

    const SweepPlan plan = PlanSweep(request);
    // Only the fixed-step speed refusal shows a box; a sweep that is too long or empty returns
    // false without one.
    if (plan.refusal == SweepRefusal::SpeedNotFixed)
        module.reporter.Error(kFixedStepSpeedText);
    if (plan.refusal != SweepRefusal::None)
        return false;

    // StopWL may come back shorter than requested when the fixed-step cap cut the sample count.
    s.StopWL = plan.stopWL;
    s.TimeoutFactor = plan.timeoutFactor;
    s.SampleCount = plan.sampleCount;
    // The axis runs from the requested start to the planned stop, so a capped sweep gets an axis
    // that ends where it really stops.
    module.data.BuildSampleAxis(plan.sampleCount, static_cast<float>(request.startWL),
                                static_cast<float>(plan.stopWL));

    SweepFrameValues values;
    values.channel = s.Channel.load();
    values.stepMode = request.stepMode;
    values.firstKind = firstKind;
    values.averageCount = request.averageCount;
    values.sampleCount = plan.sampleCount;
    values.firstBlockLimit = firstBlockLimit;
    values.sampleRate = plan.sampleRate;
    frame = BuildSweepFrame(values);
    return true;
}

} // namespace lumavo
