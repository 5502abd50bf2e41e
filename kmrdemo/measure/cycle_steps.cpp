#include "measure/cycle_steps.h"

#include "text/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kmrdemo {

std::int32_t fieldInteger(std::string_view text) {
    const double v = std::floor(station::leadingNumber(text));
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

std::string repeatResultsFileName(const std::tm &t) {
    char name[64];
    std::snprintf(name, sizeof name, "KMR_Test_%04d%02d%02d_%02d%02d%02d.txt",
                  (t.tm_year + 1900) % 10000, (t.tm_mon + 1) % 100, t.tm_mday % 100,
                  t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
    return name;
}

} // namespace kmrdemo
