// The edge finder the accuracy tests rely on, on synthetic bands of known shape: it must
// find exact edges and tops, and see a shift as small as the tolerances.
#include "passband_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace accuracy {
namespace {

// A flat-top band like kmrsim's (super-Gaussian of order 6 in dB, -3 dB at the half
// width), on a grid of `stepPm`, with optional ripple of `rippleDb` on every other point.
struct SyntheticBand {
    double leftNm, rightNm, topDb;
    std::vector<double> nm, db;
};

SyntheticBand MakeBand(double centreNm, double widthNm, double topDb, double stepPm,
                       double rippleDb = 0.0) {
    SyntheticBand b{centreNm - widthNm / 2, centreNm + widthNm / 2, topDb, {}, {}};
    for (double x = centreNm - 0.6; x <= centreNm + 0.6; x += stepPm / 1000.0) {
        const double u = std::fabs(x - centreNm) / (widthNm / 2);
        b.nm.push_back(x);
        b.db.push_back(topDb - std::min(3.0 * std::pow(u, 6.0), 40.0) +
                       ((b.nm.size() % 2) ? rippleDb : -rippleDb));
    }
    return b;
}

TEST(PassBandEdges, FindsEdgesAndTopOfAKnownBand) {
    struct Case {
        double stepPm, rippleDb, edgeTolPm, topTolDb;
    } cases[] = {{1.0, 0.0, 0.05, 0.001}, {2.5, 0.0, 0.3, 0.001}, {1.0, 0.01, 0.3, 0.002}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stepPm);
        const SyntheticBand b = MakeBand(1552.5, 0.5, -1.4, c.stepPm, c.rippleDb);
        const MeasuredBand m = MeasurePassBand(b.nm, b.db, 1552.1, 1552.9);
        ASSERT_TRUE(m.found);
        EXPECT_NEAR(m.leftNm, b.leftNm, c.edgeTolPm / 1000.0);
        EXPECT_NEAR(m.rightNm, b.rightNm, c.edgeTolPm / 1000.0);
        EXPECT_NEAR(m.levelDb, b.topDb, c.topTolDb);
    }
}

TEST(PassBandEdges, SeesAShiftOfHalfAPicometre) {
    const SyntheticBand b = MakeBand(1552.5, 0.5, -1.4, 1.0);
    std::vector<double> shifted = b.nm;
    for (double &x : shifted)
        x += 0.0005;
    const MeasuredBand m = MeasurePassBand(shifted, b.db, 1552.1, 1552.9);
    ASSERT_TRUE(m.found);
    EXPECT_NEAR((m.leftNm - b.leftNm) * 1000.0, 0.5, 0.05);
    EXPECT_NEAR((m.rightNm - b.rightNm) * 1000.0, 0.5, 0.05);
}

TEST(PassBandEdges, ABandCutByTheWindowIsNotFound) {
    const SyntheticBand b = MakeBand(1552.5, 0.5, -1.4, 1.0);
    EXPECT_FALSE(MeasurePassBand(b.nm, b.db, 1552.4, 1552.9).found);
    EXPECT_FALSE(MeasurePassBand(b.nm, b.db, 1553.0, 1554.0).found);
}

TEST(PassBandEdges, WindowsStopHalfwayToTheNeighbours) {
    const std::vector<BandTruth> bands = {{1550.6, 1551.1, 1550.85, -1.0},
                                          {1551.4, 1551.9, 1551.65, -1.0}};
    const auto w = BandWindows(bands);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NEAR(w[0].first, 1550.45, 1e-9);
    EXPECT_NEAR(w[0].second, 1551.25, 1e-9);
    EXPECT_NEAR(w[1].first, 1551.25, 1e-9);
    EXPECT_NEAR(w[1].second, 1552.05, 1e-9);
}

} // namespace
} // namespace accuracy
