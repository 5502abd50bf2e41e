// What one measurement is asked to do, as a value, and the checks a headless face runs on
// it before anything is sent to the module or the laser.
#pragma once

#include "analysis/channel_analysis.h"

#include <cstdint>
#include <vector>

namespace station {

enum class MeasurementMode {
    Device,        // the module's own scan (Start_Scan): a spectrum in dBm, or dB with a background
                   // removed
    LaserSpectrum, // the align-mode scan of the laser's light (AlignMode_Scan), dBm
    PowerMeter     // one power reading at powerMeterWavelengthNm, dBm
};

enum class BackgroundHandling {
    None,             // the device spectrum as measured (dBm)
    TakeAsBackground, // this measurement is the background (a thru connection); not analysed
    Remove            // subtract `background` point by point: the device's insertion loss in dB
};

struct MeasurementRequest {
    MeasurementMode mode = MeasurementMode::Device;
    // The sweep: whole nanometres and nm/s, as the module and the laser take them.
    std::int32_t startNm = 1530;
    std::int32_t stopNm = 1565;
    std::int32_t speedNmPerS = 100;
    std::int32_t points = 2001; // device mode: samples delivered, 1..kMaxPoints
    std::int32_t averages = 1;  // device mode: sweeps averaged, 1..kMaxAverages
    int channel = 1;            // detector channel 1 or 2
    BackgroundHandling background = BackgroundHandling::None;
    std::vector<float> backgroundDb; // Remove: the background's levels, at least `points` of them
    // Channel analysis of the spectrum (not of a background being taken).
    AnalysisSettings analysis;
    double powerMeterWavelengthNm = 1550.0; // power meter: the laser is tuned here first
};

inline constexpr std::int32_t kMaxPoints = 20001;
inline constexpr std::int32_t kMaxAverages = 255;

enum class RequestRefusal {
    None,
    StartNotBelowStop,       // start >= stop (sweep modes)
    StartNotPositive,        // start <= 0
    SpeedNotPositive,        // speed <= 0 (sweep modes)
    PointsOutOfRange,        // device mode: points outside 1..kMaxPoints
    AveragesOutOfRange,      // device mode: averages outside 1..kMaxAverages
    ChannelInvalid,          // not 1 or 2
    BackgroundNotDeviceMode, // taking or removing a background outside device mode
    BackgroundMissing,       // Remove without a background
    BackgroundTooShort,      // Remove with fewer background points than `points`
    LevelNotFinite,          // analysis level NaN or infinite
    WavelengthInvalid,       // power meter: wavelength not a positive finite number
};

// The first refusal found, or None. Pure: no device is touched.
RequestRefusal ValidateRequest(const MeasurementRequest &request);
// One English line naming the problem ("start must lie below stop").
const char *RequestRefusalText(RequestRefusal refusal);

// Text names of the enums, as faces print and parse them ("device", "laser", "power";
// "transmission", "reflection"; "none", "take", "remove").
const char *ModeName(MeasurementMode mode);
const char *DirectionName(AnalysisDirection direction);
const char *BackgroundName(BackgroundHandling background);

} // namespace station
