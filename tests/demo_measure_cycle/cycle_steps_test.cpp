// The cycle's data steps: field values, units, the align-mode tail, background removal,
// the repeat file name.
#include "measure/cycle_steps.h"
#include "results/save_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace kmrdemo {
namespace {

// Each case pairs a text with the integer fieldInteger must return. "-0.5" gives -1, so values are
// floored rather than cut towards zero. Unparsable or empty text gives 0, spaces inside the digits
// are ignored, and ±1e20 clamps to the int32 limits.
TEST(CycleSteps, FieldsAreTruncatedTowardsMinusInfinity) {
    struct Case {
        const char *text;
        std::int32_t value;
    };
    for (const Case &k :
         {Case{"1530.9", 1530}, Case{"-0.5", -1}, Case{"abc", 0}, Case{"", 0}, Case{" 12 3", 123},
          Case{"1e20", 2147483647}, Case{"-1e20", -2147483647 - 1}})
        EXPECT_EQ(fieldInteger(k.text), k.value) << k.text;
}

// Only sweep setting 1 maps to -1; any other value, here 0 and 100, maps to 0.
TEST(CycleSteps, StepModeIsTrueOnlyForSweepSetting1) {
    EXPECT_EQ(stepModeFor(1), -1);
    EXPECT_EQ(stepModeFor(0), 0);
    EXPECT_EQ(stepModeFor(100), 0);
}

TEST(CycleSteps, PicometresBecomeNanometres) {
    std::vector<float> wl{1530000.0f, 1565123.0f};
    // Converts in place by dividing each element by 1000, so 1530000 pm becomes 1530 nm.
    picometresToNanometres(wl);
    EXPECT_FLOAT_EQ(wl[0], 1530.0f);
    EXPECT_FLOAT_EQ(wl[1], 1565.123f);
}

TEST(CycleSteps, TailTakesTheLevelTenPointsBeforeTheEndPlusNoise) {
    std::vector<float> p(30);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = float(i);
    // r = 0.99 adds +0.049 each time; the point 10 before the end is rewritten last.
    replaceAlignTail(p, [] { return 0.99; });
    // The eleven points from index 19 (last minus 10) to 29 all end at 19 + 0.049.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(p[29 - i], 19.049f, 1e-4) << i;
    EXPECT_NEAR(p[19], 19.049f, 1e-4);
    // Index 18 lies outside the tail and keeps its value.
    EXPECT_FLOAT_EQ(p[18], 18.0f);

    std::vector<float> shortOne{1, 2, 3};
    // A vector shorter than the tail is left as it was.
    replaceAlignTail(shortOne, [] { return 0.0; });
    EXPECT_EQ(shortOne, (std::vector<float>{1, 2, 3}));
}

TEST(CycleSteps, BackgroundRemovalNeedsAtLeastAsManyPoints) {
    std::vector<float> power{-10.0f, -11.0f, -12.0f};
    // An empty background, or one with fewer points than the trace, fails and leaves the power
    // untouched.
    EXPECT_FALSE(removeBackground(power, {}));
    const std::vector<float> shorter{-10.0f, -10.0f};
    EXPECT_FALSE(removeBackground(power, shorter));
    EXPECT_EQ(power, (std::vector<float>{-10.0f, -11.0f, -12.0f}));
    const std::vector<float> longer{-9.0f, -9.0f, -9.0f, -9.0f};
    // Each point loses the background at its index, so -10 - (-9) = -1; the fourth background
    // point is unused.
    EXPECT_TRUE(removeBackground(power, longer));
    EXPECT_EQ(power, (std::vector<float>{-1.0f, -2.0f, -3.0f}));
}

TEST(CycleSteps, RepeatFileNameCarriesDateAndTime) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0; each field is zero-padded in the name.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(repeatResultsFileName(t), "KMR_Test_20260105_070809.txt");
}

TEST(CycleSteps, PollLimitGrowsWithTheSweepTime) {
    // A 100 nm span at 10 nm/s is 10 s per sweep; the fourth argument multiplies that, so the
    // limit must exceed 40 s.
    EXPECT_GT(scanPollLimitMs(1500, 1600, 10, 4), 4 * 10 * 1000.0);
    // A reversed range still counts its 100 nm span, and speed 0 gives 100 s.
    EXPECT_GT(scanPollLimitMs(1600, 1500, 0, 0), 100 * 1000.0); // speed 0 read as 1 nm/s
}

} // namespace
} // namespace kmrdemo
