/*
 * Turns a sweep field's text into the integer the library takes.
 */
#include "measure/cycle_steps.h"

#include "text/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kmrdemo {

std::int32_t fieldInteger(std::string_view text) {
    const double v = std::floor(station::leadingNumber(text));
    // A NaN or infinite parse gives 0. Other values clamp, for example 5e10 becomes 2147483647, so
    // the cast below stays in range.
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

} // namespace kmrdemo
