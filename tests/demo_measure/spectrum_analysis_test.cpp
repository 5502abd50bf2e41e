#include "measure/spectrum_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kmrdemo {
namespace {

// A spectrum on an even grid; the shapes below are written into power by index.
struct Spectrum {
    std::vector<float> w, p;
    Spectrum(int points, double start, double spacing, float level = 0.0f)
        : w(std::size_t(points)), p(std::size_t(points), level) {
        for (int i = 0; i < points; ++i)
            w[std::size_t(i)] = float(start + i * spacing);
    }
    // V-shaped notch (reflection) or peak (sign +1) at index c: slope dB per sample.
    void vee(int c, double slope, int halfWidth, double sign = -1.0) {
        for (int k = -halfWidth; k <= halfWidth; ++k)
            p[std::size_t(c + k)] += float(sign * slope * (halfWidth - std::abs(k)));
    }
    AnalysisInput input(int direction, std::string dBDown = "-3.0", std::string lower = "1260.000",
                        std::string upper = "1340.000") const {
        return {w, p, dBDown, lower, upper, direction};
    }
};

ChannelResults analyse(const Spectrum &s, int direction, AnalysisOutcome *out = nullptr,
                       std::string dBDown = "-3.0") {
    ChannelResults r;
    AnalysisOutcome o = AnalyzeSpectrum(s.input(direction, dBDown), r);
    if (out)
        *out = o;
    return r;
}

TEST(ReflectionNotch, MeasuresCentreWidthAndTopOfTheNotch) {
    // Linear skirts of 2 dB per sample from -20 dB: the 3 dB level lies half-way between
    // the samples 8 and 9 away from the bottom, so the width is 17 samples.
    Spectrum s(4001, 1500.0, 0.01);
    s.vee(2000, 2.0, 10);
    AnalysisOutcome out;
    ChannelResults r = analyse(s, kReflection, &out);
    ASSERT_TRUE(out.analysed);
    EXPECT_EQ(out.displayInfo, " Reflection channel");
    ASSERT_EQ(out.channelCount, 1);
    EXPECT_EQ(r.size(), 4000u); // one row per point but the first, all zero past row 1
    EXPECT_NEAR(r[0].centre, 1520.0, 2e-4);
    EXPECT_NEAR(r[0].bandwidth, 0.17, 2e-4);
    EXPECT_FLOAT_EQ(r[0].level, 0.0f);
    EXPECT_EQ(r[1].centre, 0.0f);
}

TEST(ReflectionNotch, InterpolatesWithTheStepRoundedToFourDecimals) {
    // Spacing 0.01234 nm shows as "0.0123": each edge half a step in is placed with 0.0123.
    Spectrum s(3001, 100.0, 0.01234);
    s.vee(1500, 2.0, 10);
    ChannelResults r = analyse(s, kReflection);
    ASSERT_FALSE(r.empty());
    const double samples = 18.0; // the two edge samples lie 9 either side of the bottom
    EXPECT_NEAR(r[0].bandwidth, samples * 0.01234 - 0.0123, 1e-5);
    EXPECT_GT(std::fabs(r[0].bandwidth - (samples - 1.0) * 0.01234), 3e-5);
}

TEST(ReflectionNotch, TakesTheNearestCrossingsAndTheDeepestPointPastTheEnds) {
    Spectrum s(4001, 1500.0, 0.01);
    s.vee(2000, 2.0, 10);
    s.vee(2030, 1.0, 5); // a shallower dip beside it stays outside the edges
    s.p[2] = -60.0f;     // deeper, but among the first five points
    s.p[3998] = -60.0f;  // and among the last five
    AnalysisOutcome out;
    ChannelResults r = analyse(s, kReflection, &out);
    ASSERT_EQ(out.channelCount, 1);
    EXPECT_NEAR(r[0].centre, 1520.0, 2e-4);
    EXPECT_NEAR(r[0].bandwidth, 0.17, 2e-4);
}

TEST(ReflectionNotch, ReportsNothingWithoutBothCrossings) {
    Spectrum flat(2001, 1500.0, 0.01, -7.0f);
    AnalysisOutcome out;
    analyse(flat, kReflection, &out);
    EXPECT_EQ(out.channelCount, 0);

    // The left skirt reaches the level only at point 0.
    Spectrum edge(2001, 1500.0, 0.01);
    for (int i = 1; i < 2001; ++i)
        edge.p[std::size_t(i)] = -20.0f;
    analyse(edge, kReflection, &out);
    EXPECT_EQ(out.channelCount, 0);
}

TEST(ReflectionNotch, DbDownIsTheNegatedTextValue) {
    Spectrum s(4001, 1500.0, 0.01);
    s.vee(2000, 2.0, 10);
    AnalysisOutcome out;
    ChannelResults r = analyse(s, kReflection, &out, "-6");
    ASSERT_EQ(out.channelCount, 1);
    EXPECT_NEAR(r[0].bandwidth, 0.14, 2e-4); // 6 dB up: half-way between samples 7 and 8
    // "3" asks for the level 3 dB above the top, which no sample reaches.
    analyse(s, kReflection, &out, "3");
    EXPECT_TRUE(out.analysed);
    EXPECT_EQ(out.channelCount, 0);
}

TEST(EdgeOnTheLevel, GivesThatSamplesOwnWavelength) {
    // 1.5 dB per sample: the samples 2 away from the top/bottom lie exactly 3 dB off it.
    for (int direction : {kReflection, kTransmission}) {
        Spectrum s(2001, 1500.0, 0.01, -30.0f);
        if (direction == kTransmission)
            s.vee(1000, 1.5, 16, +1.0);
        else
            s.vee(1000, 1.5, 16, -1.0);
        const int off = direction == kTransmission ? 2 : 14;
        AnalysisOutcome out;
        ChannelResults r = analyse(s, direction, &out);
        ASSERT_EQ(out.channelCount, 1) << direction;
        const double left = s.w[std::size_t(1000 - off)], right = s.w[std::size_t(1000 + off)];
        EXPECT_FLOAT_EQ(r[0].centre, float((left + right) * 0.5)) << direction;
        EXPECT_FLOAT_EQ(r[0].bandwidth, float(right - left)) << direction;
    }
}

TEST(EdgeOnTheLevel, TwoSamplesOnTheLevelDoNotDivideByZero) {
    Spectrum s(2001, 1500.0, 0.01, -30.0f);
    s.vee(1000, 1.5, 16, +1.0);
    s.p[997] = s.p[998]; // a shelf exactly at -3 dB on the left
    AnalysisOutcome out;
    ChannelResults r = analyse(s, kTransmission, &out);
    ASSERT_EQ(out.channelCount, 1);
    EXPECT_TRUE(std::isfinite(r[0].centre));
    EXPECT_FLOAT_EQ(r[0].bandwidth, float(double(s.w[1002]) - s.w[997]));
}

// Parabolic pass bands (in dB) on a -40 dB floor, tops on grid points.
struct Band {
    int index;
    double top, halfWidth3dB;
};

Spectrum passBands(const std::vector<Band> &bands, int points = 20001, double spacing = 0.004) {
    Spectrum s(points, 1520.0, spacing, -40.0f);
    for (int i = 0; i < points; ++i) {
        double v = -40.0;
        for (const Band &b : bands) {
            const double x = (i - b.index) * spacing;
            v = std::max(v, b.top - 3.0 * (x / b.halfWidth3dB) * (x / b.halfWidth3dB));
        }
        s.p[std::size_t(i)] = float(v);
    }
    return s;
}

TEST(TransmissionBands, FindsEveryChannelInWavelengthOrder) {
    std::vector<Band> bands;
    for (int k = 0; k < 8; ++k)
        bands.push_back({1500 + 2400 * k, -1.0 - 0.5 * k, 0.15 + 0.02 * k});
    Spectrum s = passBands(bands);
    AnalysisOutcome out;
    ChannelResults r = analyse(s, kTransmission, &out);
    EXPECT_EQ(out.displayInfo, " Transmission channel");
    ASSERT_EQ(out.channelCount, 8);
    ASSERT_EQ(r.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        const Band &b = bands[std::size_t(k)];
        EXPECT_NEAR(r[std::size_t(k)].centre, s.w[std::size_t(b.index)], 2e-4) << k;
        EXPECT_NEAR(r[std::size_t(k)].bandwidth, 2 * b.halfWidth3dB, 5e-4) << k;
        EXPECT_FLOAT_EQ(r[std::size_t(k)].level, float(b.top)) << k;
    }
}

TEST(TransmissionBands, LeavesOutBandsFarBelowTheStrongest) {
    // Candidates must lie within 5 dB of the spectrum's maximum.
    Spectrum s = passBands({{5000, -1.0, 0.2}, {10000, -7.0, 0.2}, {15000, -5.5, 0.2}});
    ChannelResults r = analyse(s, kTransmission);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].centre, s.w[5000], 2e-4);
    EXPECT_NEAR(r[1].centre, s.w[15000], 2e-4);
}

TEST(TransmissionBands, NeedsSkirtsThatFallPastDbDownPlusFive) {
    // Two bands 0.5 nm apart; their width sets how deep the valley between them is.
    const struct {
        double halfWidth;
        int expected;
    } cases[] = {
        {0.30, 0}, // valley 2.1 dB: neither side between them falls by 8 dB
        {0.16, 0}, // valley 7.3 dB: still short of 8
        {0.15, 2}, // valley 8.3 dB
    };
    for (const auto &c : cases) {
        Spectrum s = passBands({{1000, 0.0, c.halfWidth}, {1125, 0.0, c.halfWidth}}, 2001);
        AnalysisOutcome out;
        analyse(s, kTransmission, &out);
        EXPECT_EQ(out.channelCount, c.expected) << c.halfWidth;
    }
    // A band at the very end: its right side never drops before the data end.
    Spectrum end = passBands({{1000, 0.0, 0.15}, {2000, 0.0, 0.15}}, 2001);
    AnalysisOutcome out;
    ChannelResults r = analyse(end, kTransmission, &out);
    ASSERT_EQ(out.channelCount, 1);
    EXPECT_NEAR(r[0].centre, end.w[1000], 2e-4);
}

TEST(TransmissionBands, NoChannelLeavesThePreviousResults) {
    ChannelResults previous = {{1550.0f, 0.4f, -1.0f}, {1551.0f, 0.4f, -1.5f}};
    const struct {
        const char *what;
        Spectrum s;
    } cases[] = {
        {"flat", Spectrum(2001, 1500.0, 0.01, -3.0f)},
        {"shallow", passBands({{1000, 0.0, 4.0}}, 2001)}, // ends only 3 dB down
    };
    for (const auto &c : cases) {
        ChannelResults r = previous;
        AnalysisOutcome out = AnalyzeSpectrum(c.s.input(kTransmission), r);
        EXPECT_TRUE(out.analysed) << c.what;
        EXPECT_EQ(out.channelCount, 0) << c.what;
        ASSERT_EQ(r.size(), 2u) << c.what;
        EXPECT_EQ(r[1].centre, 1551.0f) << c.what;
    }
}

TEST(TransmissionBands, NegativeDbDownFindsNoEdges) {
    Spectrum s = passBands({{1000, 0.0, 0.15}}, 2001);
    AnalysisOutcome out;
    analyse(s, kTransmission, &out, "3");
    EXPECT_EQ(out.channelCount, 0);
    analyse(s, kTransmission, &out, "-3.0");
    EXPECT_EQ(out.channelCount, 1);
}

TEST(LimitPowers, ReadThePowerNearEachLimitWavelength) {
    Spectrum s(2001, 1500.0, 0.01);
    for (std::size_t i = 0; i < s.p.size(); ++i)
        s.p[i] = -float(i) * 0.001f;
    const struct {
        const char *lower, *upper, *lowerIL, *upperIL;
    } cases[] = {
        {"1000", "1510.007", "0.000", "-1.001"},  // never approached
        {"1500.02", "1519.99", "0.000", "0.000"}, // only points 0..4 / the last 5 are near
        {"1505.004", "abc", "-0.501", "0.000"},   // points 500 and 501 match: the last wins
    };
    for (const auto &c : cases) {
        ChannelResults r;
        AnalysisOutcome out = AnalyzeSpectrum({s.w, s.p, "-3.0", c.lower, c.upper, 0}, r);
        EXPECT_EQ(out.lowerILText, c.lowerIL) << c.lower;
        EXPECT_EQ(out.upperILText, c.upperIL) << c.upper;
    }
}

TEST(UnusableSpectra, AreRefusedWithAReasonAndLeaveTheResults) {
    const struct {
        const char *what;
        Spectrum s;
    } cases[] = {
        {"100 points", Spectrum(100, 1500.0, 0.01)},
        {"empty", Spectrum(0, 1500.0, 0.01)},
        {"step below 0.00005 nm", Spectrum(2001, 1500.0, 0.00004)},
        {"falling wavelengths", Spectrum(2001, 1600.0, -0.01)},
    };
    for (int direction : {kReflection, kTransmission}) {
        for (const auto &c : cases) {
            ChannelResults r = {{1550.0f, 0.4f, -1.0f}};
            AnalysisOutcome out = AnalyzeSpectrum(c.s.input(direction), r);
            EXPECT_FALSE(out.analysed) << c.what;
            EXPECT_EQ(out.channelCount, 0) << c.what;
            EXPECT_NE(out.displayInfo.find("not analysed"), std::string::npos) << c.what;
            ASSERT_EQ(r.size(), 1u) << c.what;
        }
    }
    Spectrum ok(2001, 1500.0, 0.01);
    std::vector<float> shortPower(ok.p.begin(), ok.p.end() - 1);
    ChannelResults r;
    EXPECT_FALSE(AnalyzeSpectrum({ok.w, shortPower, "-3.0", "", "", 0}, r).analysed);
}

TEST(UnusableSpectra, HundredAndOnePointsAreEnough) {
    Spectrum s(101, 1500.0, 0.1);
    s.vee(50, 2.0, 10);
    AnalysisOutcome out;
    ChannelResults r = analyse(s, kReflection, &out);
    ASSERT_EQ(out.channelCount, 1);
    EXPECT_NEAR(r[0].centre, 1505.0, 1e-3);
}

} // namespace
} // namespace kmrdemo
