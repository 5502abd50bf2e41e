/*
 * Checks a MeasurementRequest against what each mode needs and gives English text and short names
 * for the enums. ValidateRequest runs its checks in a fixed order and returns the first refusal
 * met, so a request with several problems reports only the earliest. The name functions map each
 * enumerator and fall back to an "unknown" text for any other value.
 */
#include "measurement/measurement_request.h"

#include <cmath>

namespace station {

RequestRefusal ValidateRequest(const MeasurementRequest &r) {
    const bool device = r.mode == MeasurementMode::Device;
    // Sweep covers both Device and LaserSpectrum.
    const bool sweep = r.mode != MeasurementMode::PowerMeter;
    // The channel is checked in every mode, the power meter included.
    if (r.channel != 1 && r.channel != 2)
        return RequestRefusal::ChannelInvalid;
    if (sweep) {
        // A start of 0 is refused here before the order of start and stop is looked at; start 1565
        // with stop 1530 fails the next check.
        if (r.startNm <= 0)
            return RequestRefusal::StartNotPositive;
        if (r.startNm >= r.stopNm)
            return RequestRefusal::StartNotBelowStop;
        if (r.speedNmPerS <= 0)
            return RequestRefusal::SpeedNotPositive;
    }
    if (device) {
        if (r.points < 1 || r.points > kMaxPoints)
            return RequestRefusal::PointsOutOfRange;
        if (r.averages < 1 || r.averages > kMaxAverages)
            return RequestRefusal::AveragesOutOfRange;
    }
    // Any background other than None outside device mode is refused before its data are looked at.
    if (r.background != BackgroundHandling::None && !device)
        return RequestRefusal::BackgroundNotDeviceMode;
    if (r.background == BackgroundHandling::Remove) {
        if (r.backgroundDb.empty())
            return RequestRefusal::BackgroundMissing;
        // Reaching this line means device mode with points already within 1..20001, so the cast is
        // never of a negative number. Example: 2001 points with 2000 background values is
        // BackgroundTooShort.
        if (r.backgroundDb.size() < static_cast<size_t>(r.points))
            return RequestRefusal::BackgroundTooShort;
    }
    // Checked in every mode, even the power meter, where no spectrum is analysed.
    if (!std::isfinite(r.analysis.levelDb) || !std::isfinite(r.analysis.lowerLimitNm) ||
        !std::isfinite(r.analysis.upperLimitNm))
        return RequestRefusal::LevelNotFinite;
    // A wavelength is refused when it is not finite or not above 0.
    if (r.mode == MeasurementMode::PowerMeter &&
        !(std::isfinite(r.powerMeterWavelengthNm) && r.powerMeterWavelengthNm > 0.0))
        return RequestRefusal::WavelengthInvalid;
    return RequestRefusal::None;
}

const char *RequestRefusalText(RequestRefusal refusal) {
    switch (refusal) {
    case RequestRefusal::None:
        return "accepted";
    case RequestRefusal::StartNotBelowStop:
        return "the start wavelength must lie below the stop wavelength";
    case RequestRefusal::StartNotPositive:
        return "the start wavelength must be above 0 nm";
    case RequestRefusal::SpeedNotPositive:
        return "the sweep speed must be above 0 nm/s";
    case RequestRefusal::PointsOutOfRange:
        return "the number of points must lie between 1 and 20001";
    case RequestRefusal::AveragesOutOfRange:
        return "the number of averages must lie between 1 and 255";
    case RequestRefusal::ChannelInvalid:
        return "the channel must be 1 or 2";
    case RequestRefusal::BackgroundNotDeviceMode:
        return "a background is taken or removed only in device mode";
    case RequestRefusal::BackgroundMissing:
        return "no background to remove";
    case RequestRefusal::BackgroundTooShort:
        return "the background has fewer points than the measurement";
    case RequestRefusal::LevelNotFinite:
        return "the analysis level and limits must be numbers";
    case RequestRefusal::WavelengthInvalid:
        return "the power-meter wavelength must be above 0 nm";
    }
    // Reached only for a value outside the listed refusals.
    return "unknown refusal";
}

const char *ModeName(MeasurementMode mode) {
    switch (mode) {
    case MeasurementMode::Device:
        return "device";
    case MeasurementMode::LaserSpectrum:
        return "laser";
    case MeasurementMode::PowerMeter:
        return "power";
    }
    return "unknown";
}

const char *DirectionName(AnalysisDirection direction) {
    // Any value other than Reflection is named transmission.
    return direction == AnalysisDirection::Reflection ? "reflection" : "transmission";
}

const char *BackgroundName(BackgroundHandling background) {
    switch (background) {
    case BackgroundHandling::None:
        return "none";
    case BackgroundHandling::TakeAsBackground:
        return "take";
    case BackgroundHandling::Remove:
        return "remove";
    }
    return "unknown";
}

} // namespace station
