/*
 * Folds a series of measurements of one DUT into statistics per channel, quantity and level.
 * Repeatability walks each measurement's channels and asks KeysOf which keys each one carries. It
 * feeds ValueOf's figure into a RunningStats held in a map keyed by 1-based channel, the quantity
 * as an int, and the level. AppendStatsRows then emits one QuantityStats row per key that has
 * values, in the map's key order.
 */
#include "repeatability.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace station::production {

void RunningStats::add(double value) {
    // NaN and infinities are dropped here, so a key that only ever saw unmeasured figures keeps
    // count 0 and gets no row.
    if (!std::isfinite(value))
        return;
    ++count_;
    if (count_ == 1) {
        min_ = max_ = value;
    } else {
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }
    // Welford's update uses the old and the new mean; e.g. values 2 then 4 give mean 3 and m2_ = 0
    // + 2*(4-3) = 2, so stdDev is sqrt(2/1).
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    m2_ += delta * (value - mean_);
}

double RunningStats::stdDev() const {
    return count_ > 1 ? std::sqrt(m2_ / static_cast<double>(count_ - 1)) : 0.0;
}

void AppendStatsRows(const StatsAccumulator &acc, std::vector<QuantityStats> &out) {
    for (const auto &[key, s] : acc) {
        if (s.count() == 0)
            continue;
        QuantityStats q;
        q.channel = std::get<0>(key);
        q.key = {static_cast<Quantity>(std::get<1>(key)), std::get<2>(key)};
        q.count = s.count();
        q.mean = s.mean();
        q.stdDev = s.stdDev();
        q.min = s.min();
        q.max = s.max();
        out.push_back(q);
    }
}

std::vector<QuantityStats> Repeatability(const std::vector<std::vector<ChannelFigures>> &series) {
    StatsAccumulator acc;
    for (const auto &channels : series)
        for (size_t c = 0; c < channels.size(); ++c)
            for (const QuantityKey &k : KeysOf(channels[c]))
                acc[{static_cast<int>(c) + 1, static_cast<int>(k.quantity), k.levelDb}].add(
                    ValueOf(channels[c], k.quantity, k.levelDb));
    std::vector<QuantityStats> out;
    AppendStatsRows(acc, out);
    return out;
}

} // namespace station::production
