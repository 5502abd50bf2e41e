// Calibration level tables for tests, and a slow reference of the level conversion
// written from its description: blend the two calibration rows to the reading, then
// interpolate between the two breakpoints around the level (end segments extrapolate).
#pragma once

#include "calibration/ruvize_doc.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace datatest {

struct LevelTable {
    std::vector<int> row0, row1; // breakpoint levels, falling
    std::vector<double> powerDbm;
};

inline void Install(lumavo::RUVizeDoc &doc, int channel, const LevelTable &t) {
    int32_t(*rows)[lumavo::kMaxBreakpoints] = channel == 0   ? doc.LevelTableSign
                                              : channel == 1 ? doc.LevelTableRef
                                                             : doc.LevelTableTias;
    doc.BreakpointCount = static_cast<int>(t.row0.size());
    for (size_t k = 0; k < t.row0.size(); ++k) {
        rows[0][k] = t.row0[k];
        rows[1][k] = t.row1[k];
        doc.BreakpointPower[k] = static_cast<int16_t>(std::lround(t.powerDbm[k] * 256.0));
    }
}

// Breakpoint levels at the reading (tenths), both calibration points in tenths.
inline std::vector<double> LevelsAt(const LevelTable &t, int reading, int point0, int point1) {
    std::vector<double> levels;
    for (size_t k = 0; k < t.row0.size(); ++k) {
        const double slope = double(t.row1[k] - t.row0[k]) / (point1 - point0);
        levels.push_back(std::trunc(t.row0[k] + slope * (reading - point0)));
    }
    return levels;
}

inline double ReferencePower(double x, const std::vector<double> &levels,
                             const std::vector<double> &powerDbm) {
    const size_t b = levels.size();
    // The first segment whose lower breakpoint lies below x, else the last one (which
    // also holds when an extrapolated table no longer falls monotonically).
    size_t k = b - 2;
    for (size_t j = 0; j + 2 < b; ++j) {
        if (x > levels[j + 1]) {
            k = j;
            break;
        }
    }
    const double p0 = std::round(powerDbm[k] * 256.0) / 256.0;
    const double p1 = std::round(powerDbm[k + 1] * 256.0) / 256.0;
    if (levels[k] == levels[k + 1])
        return -75.0;
    return p0 + (p0 - p1) * (x - levels[k]) / (levels[k] - levels[k + 1]);
}

} // namespace datatest
