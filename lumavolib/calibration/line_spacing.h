// Mean spacing of the clock lines, the calibrated free spectral range of the clock.
#pragma once

#include <cstdint>

namespace lumavo {

// GHz from MHz lines: each step in single precision, the sum in double, as the module's
// calibration computed it. False (nothing to average) for fewer than two lines.
inline bool MeanLineSpacingGhz(const int32_t *linesMhz, int count, double &spacing) {
    if (count < 2)
        return false;
    double sum = 0.0;
    for (int i = 1; i < count; ++i) {
        const int64_t step = static_cast<int64_t>(linesMhz[i]) - linesMhz[i - 1];
        sum += static_cast<float>(step) / 1000.0f;
    }
    spacing = sum / (count - 1);
    return true;
}

} // namespace lumavo
