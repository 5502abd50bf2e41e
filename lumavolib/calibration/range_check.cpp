// Warning the operator when a sweep reaches beyond what the calibration covers.
#include "base/reporter.h"
#include "base/result_codes.h"
#include "calibration/calibration_texts.h"
#include "calibration/ruvize_doc.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace lumavo {

namespace {

// Truncation toward zero, kept inside int for values a corrupt table could hold.
int Truncate(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

int Warn(Reporter *reporter, const char *format, int calibrated, int requested) {
    char text[512];
    std::snprintf(text, sizeof text, format, calibrated, requested);
    if (reporter != nullptr)
        reporter->Error(text);
    return kOutOfRange;
}

} // namespace

int RUVizeDoc::CheckCalibrationRange(int startWL, int stopWL) const {
    if (ClockKind == 2) {
        const int fclkStart = Truncate(FclkStart);
        if (startWL < fclkStart)
            return Warn(reporter_, kFclkStartWarning, fclkStart, startWL);
        // Only this bound is rounded; the other three are truncated.
        const int fclkStop = Truncate(static_cast<double>(FclkStop) + 0.5);
        if (stopWL > fclkStop)
            return Warn(reporter_, kFclkStopWarning, fclkStop, stopWL);
    }
    const int refStart = Truncate(PowerRefStart / 1000.0f);
    if (startWL < refStart)
        return Warn(reporter_, kPowerRefStartWarning, refStart, startWL);
    const int refStop = Truncate(PowerRefStop / 1000.0f);
    if (stopWL > refStop)
        return Warn(reporter_, kPowerRefStopWarning, refStop, stopWL);
    return 0;
}

} // namespace lumavo
