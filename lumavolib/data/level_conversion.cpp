// Detector levels to dBm: the breakpoint levels of the channel's table are blended to
// the module's operating-point reading, then each level is interpolated between the two
// breakpoints around it.
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"

#include <algorithm>
#include <cmath>

namespace lumavo {

namespace {

constexpr float kPowerUnit = 0.00390625f; // breakpoint powers are in 1/256 dB
constexpr float kFlatSegmentDbm = -75.0f;
// Levels are 16-bit counts; a wild reading must not overflow the integer conversion.
constexpr float kLevelBound = 1.0e9f;

int32_t TruncateLevel(float value) {
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -kLevelBound, kLevelBound));
}

} // namespace

void RUVize_Data::ConvertToPower(float *values, int n, int channel) {
    std::lock_guard<std::mutex> hold(lock_);
    ConvertToPowerLocked(values, n, channel);
}

void RUVize_Data::ConvertToPowerLocked(float *values, int n, int channel) {
    RUVizeDoc &doc = *doc_;
    const int count = std::clamp(n, 0, kSampleCapacity);
    const int breakpoints = std::clamp(doc.BreakpointCount, 0, kMaxBreakpoints);

    const int32_t(*table)[kMaxBreakpoints] = channel == 0   ? doc.LevelTableSign
                                             : channel == 1 ? doc.LevelTableRef
                                             : channel == 3 ? doc.LevelTableTias
                                                            : nullptr;
    if (table != nullptr) {
        const float t = static_cast<float>(static_cast<int16_t>(BlockReading)) / 10.0f;
        const float t0 = static_cast<float>(doc.RefPoints[0]) / 10.0f;
        const float t1 = static_cast<float>(doc.RefPoints[1]) / 10.0f;
        for (int k = 0; k < breakpoints; ++k) {
            // Two equal calibration points give no slope: the first row holds.
            doc.LevelNow[k] = t1 != t0
                                  ? TruncateLevel(static_cast<float>(table[1][k] - table[0][k]) *
                                                      (t - t0) / (t1 - t0) +
                                                  static_cast<float>(table[0][k]))
                                  : TruncateLevel(static_cast<float>(table[0][k]));
        }
    }

    const int32_t *levels = doc.LevelNow;
    float power[kMaxBreakpoints];
    float level[kMaxBreakpoints]; // the same levels as floats, for the search
    for (int k = 0; k < breakpoints; ++k) {
        power[k] = static_cast<float>(doc.BreakpointPower[k]) * kPowerUnit;
        level[k] = static_cast<float>(levels[k]);
    }

    float largest = -1000.0f;
    float previous = 0.0f;
    for (int i = 0; i < count; ++i) {
        float y = previous; // without two breakpoints there is no conversion
        if (breakpoints >= 2) {
            const float x = values[i];
            // Levels fall with k; the end segments extrapolate above and below the table.
            int k = breakpoints - 2;
            for (int s = 0; s < breakpoints - 2; ++s) {
                if (x > level[s + 1]) {
                    k = s;
                    break;
                }
            }
            y = levels[k] == levels[k + 1] ? kFlatSegmentDbm
                                           : (power[k] - power[k + 1]) * (x - level[k]) /
                                                     static_cast<float>(levels[k] - levels[k + 1]) +
                                                 power[k];
        }
        values[i] = y;
        previous = y;
        largest = std::max(largest, y);
    }
    if (channel == 1)
        RefTooLow = RefLowLimit > largest ? 1 : 0;
}

} // namespace lumavo
