/*
 * Builds the one progress line that is redrawn in place.
 */
#include "run/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kmr {

std::string ProgressLine(double fraction, std::string_view stage, int barWidth) {
    // A NaN or infinite fraction counts as 0. For example, 0.42 at width 30 fills floor(12.6) = 12
    // '#' and 18 '.', then writes "  42% ".
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(std::floor(f * barWidth));
    std::string line = "\r[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(barWidth - filled), '.');
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3d%% ", static_cast<int>(std::floor(f * 100.0)));
    line += percent;
    line += stage;
    constexpr size_t kStageWidth = 14;
    // The stage is padded to 14 characters, so a short stage name overwrites the leftovers of a
    // longer one.
    if (stage.size() < kStageWidth)
        line.append(kStageWidth - stage.size(), ' ');
    return line;
}

} // namespace kmr
