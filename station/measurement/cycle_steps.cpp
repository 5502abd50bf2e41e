/*
 * Device-free steps of the measurement cycle: they change spans in place or compute milliseconds,
 * and MeasurementCycle calls them between a scan's start and its result.
 */
#include "measurement/cycle_steps.h"

#include <algorithm>
#include <cmath>

namespace station {

void picometresToNanometres(std::span<float> wavelengths) {
    for (float &w : wavelengths)
        w /= 1000.0f;
}

void replaceAlignTail(std::span<float> power, const std::function<double()> &uniform) {
    if (power.size() < 11)
        return;
    const std::size_t last = power.size() - 1;
    // Writes from the last point backwards. The reference power[last - 10] keeps its value until
    // the final pass (i = 10), which overwrites that point from its own old level.
    for (std::size_t i = 0; i <= 10; ++i) {
        const double r = uniform();
        power[last - i] = static_cast<float>((r - 0.5) * 0.1 + power[last - 10]);
    }
}

bool removeBackground(std::span<float> power, std::span<const float> background) {
    if (background.size() < power.size())
        return false;
    for (std::size_t i = 0; i < power.size(); ++i)
        power[i] -= background[i];
    return true;
}

double expectedSweepMs(std::int32_t startNm, std::int32_t stopNm, std::int32_t speedNmPerS,
                       std::int32_t averageCount) {
    const double span = std::abs(double(stopNm) - double(startNm));
    // A floor of 1 nm/s keeps a zero or negative speed from dividing by zero. Averages are clamped
    // to 1..255 passes.
    const double speed = std::max(1.0, double(speedNmPerS));
    const double passes = std::clamp(double(averageCount), 1.0, 255.0);
    // 1530..1565 nm at 100 nm/s with 1 average gives 35 / 100 * 1 * 1000 = 350 ms.
    return span / speed * passes * 1000.0;
}

double scanPollLimitMs(std::int32_t startNm, std::int32_t stopNm, std::int32_t speedNmPerS,
                       std::int32_t averageCount) {
    // For the 350 ms sweep, the limit is 350 * 2 + 30000 = 30700 ms.
    return expectedSweepMs(startNm, stopNm, speedNmPerS, averageCount) * 2.0 + 30000.0;
}

} // namespace station
