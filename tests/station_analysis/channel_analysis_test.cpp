// The typed channel analysis: refusals, the rows as numbers (THz with them) and the levels
// at the limits. The detailed shapes are covered through the window's step (demo_measure).
#include "analysis/channel_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace station {
namespace {

struct Spectrum {
    std::vector<float> w, p;
    Spectrum(int points, double start, double spacing, float level)
        : w(std::size_t(points)), p(std::size_t(points), level) {
        for (int i = 0; i < points; ++i)
            w[std::size_t(i)] = float(start + i * spacing);
    }
    // A peak (sign +1) or notch (-1) of `slope` dB per sample at index c.
    void vee(int c, double slope, int halfWidth, double sign) {
        for (int k = -halfWidth; k <= halfWidth; ++k)
            p[std::size_t(c + k)] += float(sign * slope * (halfWidth - std::abs(k)));
    }
};

TEST(ChannelAnalysis, RefusesWhatCannotBeAnalysed) {
    Spectrum ok(201, 1500.0, 0.01, -10.0f);
    Spectrum falling(201, 1510.0, -0.01, -10.0f);
    const std::vector<float> shortLevels(200, -10.0f);
    const struct {
        const char *name;
        std::span<const float> w, p;
        AnalysisRefusal refusal;
    } cases[] = {
        {"lengths differ", ok.w, shortLevels, AnalysisRefusal::LengthMismatch},
        {"100 points", std::span<const float>(ok.w).first(100),
         std::span<const float>(ok.p).first(100), AnalysisRefusal::TooFewPoints},
        {"falling grid", falling.w, falling.p, AnalysisRefusal::WavelengthsNotRising},
        {"101 points", std::span<const float>(ok.w).first(101),
         std::span<const float>(ok.p).first(101), AnalysisRefusal::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelAnalysis a = AnalyzeChannels(c.w, c.p, {});
        EXPECT_EQ(a.refusal, c.refusal);
        EXPECT_EQ(a.analysed(), c.refusal == AnalysisRefusal::None);
        EXPECT_TRUE(a.channels.empty());
        EXPECT_STRNE(AnalysisRefusalText(a.refusal), "unknown refusal");
    }
}

TEST(ChannelAnalysis, GivesEveryBandAsNumbersWithItsFrequency) {
    // Two pass bands of 1.5 dB per sample: the -3 dB edges lie two samples from the top.
    Spectrum s(4001, 1540.0, 0.005, -40.0f);
    s.vee(1000, 1.5, 30, +1.0);
    s.vee(3000, 1.5, 30, +1.0);
    AnalysisSettings settings;
    settings.direction = AnalysisDirection::Transmission;
    settings.levelDb = 3.0;
    settings.lowerLimitNm = 1545.0; // the top of the first band
    settings.upperLimitNm = 1550.0;
    const ChannelAnalysis a = AnalyzeChannels(s.w, s.p, settings);
    ASSERT_TRUE(a.analysed());
    EXPECT_DOUBLE_EQ(a.stepNm, 0.005);
    ASSERT_EQ(a.channels.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const ChannelRow &row = a.channels[std::size_t(k)];
        const double centre = 1545.0 + 10.0 * k;
        EXPECT_NEAR(row.centreNm, centre, 1e-3);
        EXPECT_NEAR(row.bandwidthNm, 4 * 0.005, 1e-4);
        EXPECT_NEAR(row.levelDb, -40.0 + 45.0, 1e-4);
        EXPECT_FLOAT_EQ(row.centreTHz, 299792.458f / row.centreNm);
    }
    EXPECT_NEAR(a.lowerLimitLevel, 5.0, 1e-4);
    EXPECT_NEAR(a.upperLimitLevel, -40.0, 1e-4);
}

TEST(ChannelAnalysis, ReflectionGivesTheNotchAloneAndNothingWithoutOne) {
    Spectrum s(4001, 1500.0, 0.01, 0.0f);
    s.vee(2000, 2.0, 10, -1.0);
    AnalysisSettings settings;
    settings.direction = AnalysisDirection::Reflection;
    ChannelAnalysis a = AnalyzeChannels(s.w, s.p, settings);
    ASSERT_EQ(a.channels.size(), 1u);
    EXPECT_NEAR(a.channels[0].centreNm, 1520.0, 2e-4);
    EXPECT_NEAR(a.channels[0].bandwidthNm, 0.17, 2e-4);

    Spectrum flat(4001, 1500.0, 0.01, -7.0f);
    a = AnalyzeChannels(flat.w, flat.p, settings);
    EXPECT_TRUE(a.analysed());
    EXPECT_TRUE(a.channels.empty());
}

} // namespace
} // namespace station
