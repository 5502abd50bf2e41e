// The production analysis on the simulator's device shapes sampled without noise, held
// against the figures the simulator works out on the analytic shape; and what it refuses.
#include "itu_grid.h"
#include "production_analysis.h"

#include "physics/device_model.h"
#include "physics/production_truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace station::production;

// One sampled spectrum as two index-aligned vectors: wavelength in nm and level in dB, always the
// same length when built by Sample.
struct Sampled {
    std::vector<double> nm, db;
};

// Samples the device from fromNm to toNm inclusive, stepPm picometres apart, reading
// transmissionDb at each point; the pm step is scaled by 1e-3 to nm.
Sampled Sample(const kmrsim::DeviceModel &d, double fromNm, double toNm, double stepPm) {
    Sampled s;
    // Point count is the span over the step, rounded, plus one for the end point: 1545 to 1560 nm
    // at 2.5 pm is 15 / 0.0025 = 6000 steps, so 6001 points. lround absorbs the floating error of
    // the division.
    const int n = static_cast<int>(std::lround((toNm - fromNm) / (stepPm * 1e-3))) + 1;
    for (int i = 0; i < n; ++i) {
        // Each wavelength is computed from its index, not by adding the step again and again, so
        // rounding error does not build up over thousands of points.
        const double nm = fromNm + i * stepPm * 1e-3;
        s.nm.push_back(nm);
        s.db.push_back(d.transmissionDb(nm));
    }
    return s;
}

// The truth channel nearest a measured centre.
const kmrsim::ProductionChannelTruth &
NearestTruth(const std::vector<kmrsim::ProductionChannelTruth> &truth, double nm) {
    // Linear scan for the smallest distance to nm; on a tie the earlier entry is kept. It reads
    // truth[0] with no check, so truth must not be empty.
    size_t best = 0;
    for (size_t i = 1; i < truth.size(); ++i)
        if (std::fabs(truth[i].peakNm - nm) < std::fabs(truth[best].peakNm - nm))
            best = i;
    return truth[best];
}

// One device under test: the name passed to DeviceModel::fromName, how its spectrum is analysed,
// whether it is a demux port, and how many channels the analysis must find.
struct DeviceCase {
    std::string device;
    SpectrumKind kind;
    bool demux;
    size_t channels;
};

// The fixture adds nothing; each instance gets its DeviceCase from GetParam.
class SampledDevices : public ::testing::TestWithParam<DeviceCase> {};

// 2.5 pm between samples, as a 50 nm sweep on 20,001 points gives.
TEST_P(SampledDevices, FiguresMatchTheAnalyticTruth) {
    const DeviceCase &c = GetParam();
    const auto device = kmrsim::DeviceModel::fromName(c.device);
    // The expected figures come from the analytic model of the same device, not from the samples.
    const auto truth = kmrsim::productionTruth(device);
    // 1545 to 1560 nm at 2.5 pm gives 6001 points.
    const Sampled s = Sample(device, 1545.0, 1560.0, 2.5);
    ProductionRequest request;
    request.kind = c.kind;
    request.demuxPort = c.demux;
    // The request uses the truth's own width levels and window half-width. The widths are compared
    // position by position below, so both lists must be built from the same levels.
    request.bandwidthLevelsDb = kmrsim::kTruthWidthLevelsDb;
    request.passbandHalfWidthGHz = kmrsim::kTruthWindowHalfGHz;
    const ProductionResult r = AnalyseProduction(request, s.nm, s.db);
    // ASSERT stops this case on a refusal, and RefusalText puts the reason in the failure message.
    ASSERT_EQ(r.refusal, ProductionRefusal::None) << RefusalText(r.refusal);
    // The count is checked before the loop so the truth matching and indexing below work on a
    // known set of channels.
    ASSERT_EQ(r.channels.size(), c.channels);
    for (size_t i = 0; i < r.channels.size(); ++i) {
        const ChannelFigures &m = r.channels[i];
        SCOPED_TRACE("channel at " + std::to_string(m.centreNm) + " nm");
        if (i > 0) {
            EXPECT_GT(m.centreNm, r.channels[i - 1].centreNm) << "ascending in wavelength";
        }
        // Each row is paired with the truth channel whose peak lies nearest its measured centre,
        // so the test does not depend on the order of the truth list.
        const auto &t = NearestTruth(truth, m.centreNm);
        // 0.5e-3 nm is 0.5 pm, a fifth of the 2.5 pm sample step.
        EXPECT_NEAR(m.peakNm, t.peakNm, 0.5e-3);
        EXPECT_NEAR(m.peakLevelDb, t.peakLevelDb, 0.005);
        EXPECT_NEAR(m.insertionLossDb, t.insertionLossDb, 0.01);
        // The grid frequency is a chosen grid channel, not a measured value, so it must agree to
        // 1e-9 THz.
        EXPECT_NEAR(m.gridTHz, t.gridTHz, 1e-9);
        EXPECT_NEAR(m.offsetPm, t.offsetPm, 0.5);
        EXPECT_NEAR(m.offsetGHz, t.offsetGHz, 0.06);
        // Transmission spectra carry ripple and leave notch depth NaN; reflection spectra do the
        // reverse.
        if (c.kind == SpectrumKind::Transmission) {
            EXPECT_NEAR(m.rippleDb, t.rippleDb, 0.01);
            EXPECT_TRUE(std::isnan(m.notchDepthDb));
        } else {
            EXPECT_NEAR(m.notchDepthDb, t.notchDepthDb, 0.01);
            EXPECT_TRUE(std::isnan(m.rippleDb));
        }
        // Isolation is measured only on a demux port; otherwise adjacent isolation must be NaN.
        if (c.demux) {
            EXPECT_NEAR(m.adjacentIsolationDb, t.adjacentIsolationDb, 0.01);
            EXPECT_NEAR(m.nonAdjacentIsolationDb, t.nonAdjacentIsolationDb, 0.01);
        } else {
            EXPECT_TRUE(std::isnan(m.adjacentIsolationDb));
        }
        // Same length first, so that widths[w] is valid for every truth index in the loop.
        ASSERT_EQ(m.widths.size(), t.widths.size());
        for (size_t w = 0; w < t.widths.size(); ++w) {
            SCOPED_TRACE("level " + std::to_string(t.widths[w].levelDb));
            // Found and reached must agree; a level that is never reached has no edges to compare.
            EXPECT_EQ(m.widths[w].found, t.widths[w].reached);
            if (!t.widths[w].reached)
                continue;
            EXPECT_NEAR(m.widths[w].leftNm, t.widths[w].leftNm, 0.5e-3);
            EXPECT_NEAR(m.widths[w].rightNm, t.widths[w].rightNm, 0.5e-3);
            // Only the -3 dB level sets the centre: it must be the midpoint of the two edges, and
            // centreTHz must be kLightNmTHz over centreNm.
            if (t.widths[w].levelDb == -3.0) {
                EXPECT_NEAR(m.centreNm, 0.5 * (t.widths[w].leftNm + t.widths[w].rightNm), 0.5e-3);
                EXPECT_NEAR(m.centreTHz, kLightNmTHz / m.centreNm, 1e-12);
            }
        }
    }
}

// The lambda names each instance after its device, so a failure reads as .../dwdm, .../demux or
// .../notch.
INSTANTIATE_TEST_SUITE_P(Devices, SampledDevices,
                         ::testing::Values(DeviceCase{"dwdm", SpectrumKind::Transmission, false, 8},
                                           DeviceCase{"demux", SpectrumKind::Transmission, true, 1},
                                           DeviceCase{"notch", SpectrumKind::Reflection, false, 1}),
                         [](const auto &info) { return info.param.device; });

// A band 20 GHz above a 50 GHz grid channel: nearer 193.15 THz than 193.1 THz on the 50 GHz
// grid, nearer 193.1 THz on the 100 GHz one; the offset changes sign with the grid.
TEST(ProductionGrid, OffsetIsFromTheNearestChannelOfTheChosenGrid) {
    // Band centre in THz. It is 30 GHz above the 193.1 THz channel and 20 GHz below 193.15 THz.
    const double fTHz = 193.13;
    std::vector<double> nm, db;
    // 801 samples, 0.2 GHz apart, spanning ±80 GHz around the centre.
    for (int i = -400; i <= 400; ++i) {
        const double f = fTHz + i * 0.0002;
        // Frequency rises with i, so wavelength falls. Inserting at the front keeps nm ascending,
        // which the analysis requires.
        nm.insert(nm.begin(), kLightNmTHz / f);
        // Peak at -1 dB, falling as a parabola to -4 dB at ±20 GHz. The drop is capped at 40 dB,
        // so the floor is -41 dB.
        db.insert(db.begin(), -1.0 - std::min(3.0 * std::pow((f - fTHz) / 0.02, 2.0), 40.0));
    }
    struct Case {
        double spacing;
        double gridTHz;
        double offsetGHz;
    } cases[] = {{100.0, 193.1, 30.0}, {50.0, 193.15, -20.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spacing);
        ProductionRequest request;
        // Only the spacing changes; every other field keeps its default.
        request.gridSpacingGHz = c.spacing;
        const ProductionResult r = AnalyseProduction(request, nm, db);
        ASSERT_EQ(r.refusal, ProductionRefusal::None);
        ASSERT_EQ(r.channels.size(), 1u);
        EXPECT_NEAR(r.channels[0].gridTHz, c.gridTHz, 1e-9);
        EXPECT_NEAR(r.channels[0].offsetGHz, c.offsetGHz, 0.05);
        const double gridNm = kLightNmTHz / c.gridTHz;
        // The wavelength offset is band minus grid wavelength in pm. Wavelength falls as frequency
        // rises, so its sign is opposite to offsetGHz.
        EXPECT_NEAR(r.channels[0].offsetPm, (kLightNmTHz / fTHz - gridNm) * 1e3, 0.5);
    }
}

// Figures that cannot be had are NaN, never a number from outside the channel: a level the
// band never falls to before the spectrum ends, a passband window cut by the spectrum's end,
// neighbours' windows outside the spectrum.
TEST(ProductionEdges, FiguresOutsideTheSpectrumAreNotMeasured) {
    // A demux port device, analysed with demuxPort set so that isolation is attempted.
    const auto demux = kmrsim::DeviceModel::fromName("demux");
    // 1552.40 .. 1552.60 nm: the band's top, its window cut on both sides.
    const Sampled narrow = Sample(demux, 1552.45, 1552.60, 2.5);
    ProductionRequest request;
    request.demuxPort = true;
    // Apart from demuxPort the request keeps its defaults, so the default levels and window apply.
    const ProductionResult r = AnalyseProduction(request, narrow.nm, narrow.db);
    ASSERT_EQ(r.refusal, ProductionRefusal::None);
    ASSERT_EQ(r.channels.size(), 1u);
    const ChannelFigures &c = r.channels[0];
    EXPECT_TRUE(std::isnan(c.insertionLossDb));
    EXPECT_TRUE(std::isnan(c.rippleDb));
    EXPECT_TRUE(std::isnan(c.adjacentIsolationDb));
    EXPECT_TRUE(std::isnan(c.centreNm)) << "no -3 dB edge inside";
    for (const LevelWidth &w : c.widths) {
        SCOPED_TRACE(w.levelDb);
        EXPECT_FALSE(w.found);
        EXPECT_TRUE(std::isnan(w.widthNm));
    }
    // The peak is still measured inside the cut span, at -1.6 dB.
    EXPECT_NEAR(c.peakLevelDb, -1.6, 0.001);

    // Only the adjacent windows inside: non-adjacent isolation not measured.
    const Sampled adjacentOnly = Sample(demux, 1551.60, 1553.45, 2.5);
    const ProductionResult a = AnalyseProduction(request, adjacentOnly.nm, adjacentOnly.db);
    ASSERT_EQ(a.refusal, ProductionRefusal::None);
    // Adjacent isolation is expected at 34.905 dB even though the non-adjacent figure cannot be
    // measured.
    EXPECT_NEAR(a.channels[0].adjacentIsolationDb, 34.905, 0.01);
    EXPECT_TRUE(std::isnan(a.channels[0].nonAdjacentIsolationDb));
}

TEST(ProductionRefusals, BadSpectraAndRequestsAreRefused) {
    const auto dwdm = kmrsim::DeviceModel::fromName("dwdm");
    // dwdm from 1550 to 1557 nm at 2.5 pm: 2801 points.
    const Sampled good = Sample(dwdm, 1550.0, 1557.0, 2.5);
    struct Case {
        std::string name;
        ProductionRefusal expected;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        void (*spoil)(Sampled &, ProductionRequest &);
    } cases[] = {
        {"counts differ", ProductionRefusal::SizeMismatch,
         [](Sampled &s, ProductionRequest &) { s.db.pop_back(); }},
        {"too few", ProductionRefusal::TooFewPoints,
         [](Sampled &s, ProductionRequest &) {
             // One point fewer than kMinProductionPoints, with both vectors cut alike so the size
             // check passes and the count check fires.
             s.nm.resize(kMinProductionPoints - 1);
             s.db.resize(kMinProductionPoints - 1);
         }},
        {"repeated wavelength", ProductionRefusal::NotAscending,
         [](Sampled &s, ProductionRequest &) { s.nm[100] = s.nm[99]; }},
        {"descending", ProductionRefusal::NotAscending,
         [](Sampled &s, ProductionRequest &) { std::reverse(s.nm.begin(), s.nm.end()); }},
        {"NaN level", ProductionRefusal::NotFinite,
         [](Sampled &s, ProductionRequest &) { s.db[5] = NAN; }},
        {"infinite wavelength", ProductionRefusal::NotFinite,
         [](Sampled &s, ProductionRequest &) { s.nm.back() = INFINITY; }},
        {"75 GHz grid", ProductionRefusal::BadGrid,
         [](Sampled &, ProductionRequest &r) { r.gridSpacingGHz = 75.0; }},
        {"window past half the spacing", ProductionRefusal::BadGrid,
         [](Sampled &, ProductionRequest &r) { r.passbandHalfWidthGHz = 50.0; }},
        {"level above the peak", ProductionRefusal::BadLevels,
         [](Sampled &, ProductionRequest &r) {
             // A level of +0.5 dB lies above the peak and is refused, even though -3.0 alone would
             // pass.
             r.bandwidthLevelsDb = {-3.0, 0.5};
         }},
        {"zero threshold", ProductionRefusal::BadLevels,
         [](Sampled &, ProductionRequest &r) { r.channelThresholdDb = 0.0; }},
        {"flat spectrum has no notch", ProductionRefusal::NoChannel,
         [](Sampled &s, ProductionRequest &r) {
             r.kind = SpectrumKind::Reflection;
             // A flat -0.5 dB trace read as reflection has no dip to take as a channel.
             std::fill(s.db.begin(), s.db.end(), -0.5);
         }},
        {"eight bands on a demux port", ProductionRefusal::NotOneChannel,
         [](Sampled &, ProductionRequest &r) { r.demuxPort = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case spoils its own copy of the good spectrum and a default request, so the spoils
        // never build on one another.
        Sampled s = good;
        ProductionRequest request;
        c.spoil(s, request);
        const ProductionResult r = AnalyseProduction(request, s.nm, s.db);
        EXPECT_EQ(r.refusal, c.expected) << RefusalText(r.refusal);
        // A refused analysis must return no channels at all.
        EXPECT_TRUE(r.channels.empty());
    }
}

} // namespace
