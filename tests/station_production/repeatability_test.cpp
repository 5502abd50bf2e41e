// Repeatability over a series: mean, sample standard deviation, minimum and maximum per
// channel and quantity, unmeasured figures left out, no precision lost near 1550 nm.
#include "repeatability.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace station::production;

// Finds the stats for a channel, quantity and level. Quantities without a level are keyed at 0.0;
// it returns nullptr when there is no match.
const QuantityStats *Find(const std::vector<QuantityStats> &all, int channel, Quantity q,
                          double level = 0.0) {
    for (const QuantityStats &s : all)
        if (s.channel == channel && s.key.quantity == q && s.key.levelDb == level)
            return &s;
    return nullptr;
}

TEST(Repeatability, SeriesGivesMeanSpreadAndRangePerChannel) {
    // Centres picometres apart at 1550 nm, a bandwidth missing in one measurement.
    const double centres[] = {1550.1234561, 1550.1234581, 1550.1234571, 1550.1234591};
    std::vector<std::vector<ChannelFigures>> series;
    // Four measurements of two channels each. Channel numbers follow position, so a is channel 1
    // and b is channel 2.
    for (int m = 0; m < 4; ++m) {
        ChannelFigures a, b;
        a.centreNm = centres[m];
        a.insertionLossDb = 1.0 + 0.1 * m;
        // The -0.5 dB width is missing in measurement 2 (found false, NaN), so only three values
        // are counted.
        a.widths = {{-0.5, m != 2, 0, 0, m != 2 ? 0.30 + 0.01 * m : NAN}};
        b.centreNm = 1551.0;
        b.insertionLossDb = 2.0;
        b.widths = a.widths;
        series.push_back({a, b});
    }
    const auto stats = Repeatability(series);

    const QuantityStats *il = Find(stats, 1, Quantity::InsertionLossDb);
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(il->count, 4);
    // Insertion losses 1.0, 1.1, 1.2 and 1.3 give a mean of 1.15.
    EXPECT_NEAR(il->mean, 1.15, 1e-12);
    EXPECT_NEAR(il->stdDev, std::sqrt(0.05 / 3.0), 1e-12); // deviations .15 .05 .05 .15
    EXPECT_NEAR(il->min, 1.0, 1e-12);
    EXPECT_NEAR(il->max, 1.3, 1e-12);

    const QuantityStats *centre = Find(stats, 1, Quantity::CentreNm);
    ASSERT_NE(centre, nullptr);
    EXPECT_NEAR(centre->mean, 1550.1234576, 1e-9);
    // Deviations -1.5, 0.5, -0.5, 1.5 fm: a variance of 5/3 fm squared.
    EXPECT_NEAR(centre->stdDev, std::sqrt(5.0 / 3.0) * 1e-6, 1e-11);

    const QuantityStats *width = Find(stats, 1, Quantity::BandwidthNm, -0.5);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->count, 3);
    // The largest counted width is 0.30 + 0.01 × 3 = 0.33.
    EXPECT_NEAR(width->max, 0.33, 1e-12);

    const QuantityStats *flat = Find(stats, 2, Quantity::InsertionLossDb);
    ASSERT_NE(flat, nullptr);
    // A constant 2.0 in every measurement gives exactly zero spread.
    EXPECT_EQ(flat->stdDev, 0.0);
    // The series has only two channels, so channel 3 has no entry.
    EXPECT_EQ(Find(stats, 3, Quantity::InsertionLossDb), nullptr);
}

TEST(Repeatability, OneValueHasNoSpread) {
    RunningStats s;
    // A NaN is left out rather than counted.
    s.add(NAN);
    EXPECT_EQ(s.count(), 0);
    s.add(4.0);
    EXPECT_EQ(s.count(), 1);
    // With one value the sample deviation, which divides by n - 1, is reported as 0.
    EXPECT_EQ(s.stdDev(), 0.0);
    EXPECT_EQ(s.min(), 4.0);
    EXPECT_EQ(s.max(), 4.0);
}

} // namespace
