// The typed channel analysis: refusals, the rows as numbers (THz with them) and the levels
// at the limits, and small shapes whose result turns on a single rule. The other shapes are
// covered through the window's step (demo_measure).
#include "analysis/channel_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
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

// Levels through (index, dB) knots joined by straight lines, on an even grid from 1550 nm.
Spectrum knotted(int points, double spacing, std::initializer_list<std::pair<int, double>> knots) {
    Spectrum s(points, 1550.0, spacing, 0.0f);
    const auto *k = knots.begin();
    for (int i = 0; i < points; ++i) {
        while (k + 2 != knots.end() && (k + 1)->first <= i)
            ++k;
        const double t = double(i - k->first) / double((k + 1)->first - k->first);
        s.p[std::size_t(i)] = float(k->second + t * ((k + 1)->second - k->second));
    }
    return s;
}

// A top from `from` to `to` (inclusive) that alternates six samples at 0 dB with five at
// -2 dB: every eleven neighbours sum alike, so the moving average sees one flat top.
Spectrum withElevenSampleRipple(Spectrum s, int from, int to) {
    for (int i = from; i <= to; ++i)
        s.p[std::size_t(i)] = (i - from + 2) % 11 < 6 ? 0.0f : -2.0f;
    return s;
}

TEST(ChannelAnalysis, ShapesThatHingeOnOneRule) {
    struct Expected {
        double centreNm, bandwidthNm, levelDb;
    };
    const auto R = AnalysisDirection::Reflection;
    const auto T = AnalysisDirection::Transmission;
    const struct {
        const char *name;
        AnalysisDirection direction;
        Spectrum s;
        std::vector<Expected> channels;
    } cases[] = {
        // Walking back from the second top meets nothing 1 dB below it: one band, not two
        // candidates that cut each other's skirts off.
        {"two tops over a 0.5 dB dip are one band",
         T,
         knotted(201, 0.01,
                 {{0, -40},
                  {60, -40},
                  {70, 0},
                  {90, 0},
                  {100, -0.5},
                  {110, 0},
                  {130, 0},
                  {140, -40},
                  {200, -40}}),
         {{1551.0, 0.615, 0.0}}},
        // The brighter region lies 11.5 nm from the notch: it must not set the notch's top.
        {"the notch's top is taken within 10 nm of it",
         R,
         knotted(301, 0.1, {{0, 0}, {90, 0}, {100, -20}, {110, 0}, {215, 0}, {225, 6}, {300, 6}}),
         {{1560.0, 1.7, 0.0}}},
        {"of two equal notches the first is measured",
         R,
         knotted(201, 0.01,
                 {{0, 0}, {50, 0}, {60, -20}, {70, 0}, {130, 0}, {140, -20}, {150, 0}, {200, 0}}),
         {{1550.6, 0.17, 0.0}}},
        {"a ripple of eleven samples on the top is averaged away",
         T,
         withElevenSampleRipple(
             knotted(201, 0.01, {{0, -40}, {50, -40}, {60, 0}, {140, 0}, {150, -40}, {200, -40}}),
             60, 140),
         {{1551.0, 0.815, 0.0}}},
        // The first sample lies 10 dB above the band: the band is outside the 5 dB window.
        {"the first samples count for the maximum",
         T,
         knotted(201, 0.01,
                 {{0, 0}, {4, -40}, {80, -40}, {90, -10}, {110, -10}, {120, -40}, {200, -40}}),
         {}},
        {"a notch edge at the first sample is no edge",
         R,
         knotted(201, 0.01, {{0, 0}, {1, -20}, {10, -20}, {20, 0}, {200, 0}}),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisSettings settings;
        settings.direction = c.direction;
        const ChannelAnalysis a = AnalyzeChannels(c.s.w, c.s.p, settings);
        ASSERT_TRUE(a.analysed());
        ASSERT_EQ(a.channels.size(), c.channels.size());
        for (std::size_t k = 0; k < c.channels.size(); ++k) {
            EXPECT_NEAR(a.channels[k].centreNm, c.channels[k].centreNm, 5e-4);
            EXPECT_NEAR(a.channels[k].bandwidthNm, c.channels[k].bandwidthNm, 2e-4);
            EXPECT_NEAR(a.channels[k].levelDb, c.channels[k].levelDb, 1e-4);
        }
    }
}

} // namespace
} // namespace station
