// Repeatability of a series of measurements of one DUT: per channel and per quantity the
// count, mean, sample standard deviation, minimum and maximum. Figures that were not
// measured (NaN) are left out of their quantity's count.
#pragma once

#include "quantities.h"

#include <map>
#include <tuple>
#include <vector>

namespace station::production {

struct QuantityStats {
    int channel = 0; // 1-based
    QuantityKey key;
    long count = 0;
    double mean = 0.0;
    double stdDev = 0.0; // sample (n - 1); 0 for a single value
    double min = 0.0;
    double max = 0.0;
};

// Accumulates one value at a time (Welford: no loss of precision on centres near 1550 nm
// that differ by picometres).
class RunningStats {
public:
    void add(double value);
    long count() const { return count_; }
    double mean() const { return mean_; }
    double stdDev() const;
    double min() const { return min_; }
    double max() const { return max_; }

private:
    long count_ = 0;
    double mean_ = 0.0, m2_ = 0.0, min_ = 0.0, max_ = 0.0;
};

// series[m] is measurement m's channels.
// Figures accumulated per channel, quantity and level.
using StatsKey = std::tuple<int, int, double>;
using StatsAccumulator = std::map<StatsKey, RunningStats>;
// Appends one row per accumulated figure that has values.
void AppendStatsRows(const StatsAccumulator &acc, std::vector<QuantityStats> &out);

std::vector<QuantityStats> Repeatability(const std::vector<std::vector<ChannelFigures>> &series);

} // namespace station::production
