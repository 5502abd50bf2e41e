#include "measure/cycle_steps.h"

#include "ui/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kmrdemo {

std::int32_t fieldInteger(std::string_view text) {
    const double v = std::floor(leadingNumber(text));
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

void picometresToNanometres(std::span<float> wavelengths) {
    for (float &w : wavelengths)
        w /= 1000.0f;
}

void replaceAlignTail(std::span<float> power, const std::function<double()> &uniform) {
    if (power.size() < 11)
        return;
    const std::size_t last = power.size() - 1;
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

std::string repeatResultsFileName(const std::tm &t) {
    char name[64];
    std::snprintf(name, sizeof name, "KMR_Test_%04d%02d%02d_%02d%02d%02d.txt",
                  (t.tm_year + 1900) % 10000, (t.tm_mon + 1) % 100, t.tm_mday % 100,
                  t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
    return name;
}

double scanPollLimitMs(std::int32_t startNm, std::int32_t stopNm, std::int32_t speedNmPerS,
                       std::int32_t averageCount) {
    const double span = std::abs(double(stopNm) - double(startNm));
    const double speed = std::max(1.0, double(speedNmPerS));
    const double passes = std::clamp(double(averageCount), 1.0, 255.0);
    return span / speed * passes * 1000.0 * 2.0 + 30000.0;
}

} // namespace kmrdemo
