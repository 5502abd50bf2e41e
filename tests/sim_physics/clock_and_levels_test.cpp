// The simulated module against its own calibration: clock fringes sit at the frequencies the
// table gives, and decoding its detector words through the level tables and correction
// curves gives back the light it was modelled with.
#include "mini_decoder.h"

#include "physics/physical_calibration.h"
#include "physics/sweep_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace kmrsim;
using physicstest::Channel;

namespace {

// Holds one synthesised sweep together with everything it was built from, so tests can decode its
// words against the same calibration and conditions.
struct Sweep {
    CalibrationContent content;
    InstrumentPhysics physics;
    DeviceModel device;
    SweepConditions cond;
    SweepRequest req;
    SweepData data;
};

// spacing goes to InstrumentPhysics and stretches the clock fringes. A missedNearNm of 0.0 leaves
// the clock whole, and the tests below expect no gap for it. A reading of -1 takes the
// calibration's operating reading.
Sweep makeSweep(int model, int kind, const std::string &device, bool noise = false,
                double spacing = 1.0, double missedNearNm = 0.0, int reading = -1) {
    CalibrationContent c = physicalCalibrationContent(model, kind);
    Sweep s{c, InstrumentPhysics(c, spacing), DeviceModel::fromName(device), {}, {}, {}};
    s.cond.sweep = {1520.0, 1570.0, 100.0};
    s.cond.readingTenths = reading >= 0 ? reading : c.operatingReading;
    s.cond.noise = noise;
    s.cond.missedFringeNearNm = missedNearNm;
    s.req = {10000, 20000.0, 1};
    // A fixed seed makes every sweep, and with it every peak and level checked, repeat exactly
    // from run to run.
    std::mt19937_64 rng(7);
    s.data = synthesiseSweep(s.physics, s.device, s.req, s.cond, rng);
    return s;
}

// Clock words with the reference's envelope taken off, as a reader compensates them.
std::vector<double> compensatedClock(const Sweep &s) {
    // Walks the CH-3 reference and the clock sample by sample, using the reference's length for
    // both codes. Only the reference is decoded; clock words are used raw.
    std::vector<double> ref, clock;
    for (size_t i = 0; i < s.data.byCode[kCodeRefc].size(); ++i) {
        ref.push_back(
            physicstest::decodeWord(s.content, physicstest::Ref, s.data.byCode[kCodeRefc][i]));
        clock.push_back(s.data.byCode[kCodeRule][i]);
    }
    const double refMax = *std::max_element(ref.begin(), ref.end());
    for (size_t i = 0; i < clock.size(); ++i)
        clock[i] += refMax - ref[i];
    return clock;
}

double peakFrequencyMHz(const Sweep &s, double index) {
    // Dividing the fractional sample index by samples per second gives time into the sweep.
    // wavelengthAt turns that into nm, and kLightNmMHz / nm gives the optical frequency in MHz,
    // keeping sub-sample precision.
    return kLightNmMHz / s.cond.sweep.wavelengthAt(index / s.req.samplesPerSecond);
}

struct ClockCase {
    int model;
    int kind;
};

class ClockFringes : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockFringes, PeaksSitOnTheCalibratedLines) {
    const Sweep s = makeSweep(GetParam().model, GetParam().kind, "dwdm");
    const std::vector<double> peaks = physicstest::fringePeaks(compensatedClock(s));
    // Lines well inside the sweep must each show one peak within 30 MHz (a quarter pm).
    const double hi = kLightNmMHz / 1520.5, lo = kLightNmMHz / 1569.5;
    // Frequency falls as wavelength rises, so hi comes from 1520.5 nm and lo from 1569.5 nm. More
    // than 100 lines must fall between them.
    const std::vector<double> lines = physicstest::expectedFringesMHz(s.content, lo, hi);
    ASSERT_GT(lines.size(), 100u);
    std::vector<double> found;
    for (double p : peaks)
        found.push_back(peakFrequencyMHz(s, p));
    for (double line : lines) {
        // For each expected line, takes the found peak closest in frequency. A peak may serve more
        // than one line, so the count check after the loop is what catches extra peaks.
        auto nearest = std::min_element(found.begin(), found.end(), [&](double a, double b) {
            return std::fabs(a - line) < std::fabs(b - line);
        });
        ASSERT_NE(nearest, found.end());
        EXPECT_NEAR(*nearest, line, 30.0) << "line " << line << " MHz";
    }
    // And no peaks besides them, but for the two or so in each half-nanometre end.
    EXPECT_LE(found.size(), lines.size() + 4);
}

// Pairs of model and clock kind; each pair gets its own calibration content and so its own set of
// expected lines.
INSTANTIATE_TEST_SUITE_P(ModelsAndKinds, ClockFringes,
                         ::testing::Values(ClockCase{0, 0}, ClockCase{0, 1}, ClockCase{0, 2},
                                           ClockCase{1, 0}, ClockCase{1, 1}, ClockCase{1, 2},
                                           ClockCase{4, 2}, ClockCase{3, 1}));

// A thru device gives a clock with no device shape on it. The missed sweep drops the fringe near
// 1545 nm, and the stretched sweep scales fringe spacing by 1.35.
TEST(ClockFaults, MissedFringeLeavesOneGapAndWrongSpacingStretchesIt) {
    const Sweep good = makeSweep(0, 0, "thru");
    const Sweep missed = makeSweep(0, 0, "thru", false, 1.0, 1545.0);
    const Sweep stretched = makeSweep(0, 0, "thru", false, 1.35);
    auto spacings = [](const Sweep &s) {
        std::vector<double> p = physicstest::fringePeaks(compensatedClock(s)), d;
        for (size_t i = 1; i < p.size(); ++i)
            d.push_back(p[i] - p[i - 1]);
        return d;
    };
    const auto dg = spacings(good), dm = spacings(missed), ds = spacings(stretched);
    // dg is not sorted, so this is the spacing at the middle of the sweep, not a median. All good
    // spacings must be within 10% of it.
    const double typical = dg[dg.size() / 2];
    EXPECT_LT(*std::max_element(dg.begin(), dg.end()), typical * 1.1);
    // One missing peak means one fewer spacing, and the widest remaining gap spans two fringes.
    EXPECT_EQ(dm.size() + 1, dg.size());
    EXPECT_NEAR(*std::max_element(dm.begin(), dm.end()), 2 * typical, typical * 0.1);
    const double meanStretched = std::accumulate(ds.begin(), ds.end(), 0.0) / ds.size();
    EXPECT_NEAR(meanStretched / typical, 1.35, 0.05);
}

struct LevelCase {
    int model;
    std::string device;
    bool noise;
    double toleranceDb;
    int reading = -1; // tenths; -1: the calibration's own
};

class DecodedLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DecodedLevels, GiveBackTheModelledLight) {
    const LevelCase &p = GetParam();
    const Sweep s = makeSweep(p.model, 2, p.device, p.noise, 1.0, 0.0, p.reading);
    const CalibrationContent &c = s.content;
    // Fixed true, so CH-2 is checked for every model in the list.
    const bool hasCh2 = true; // every model's CH-2 word carries the modelled light
    const int reading = s.data.readingTenths;
    int checked = 0;
    // Every seventh sample keeps the test quick while still spreading points over the whole sweep.
    for (size_t i = 0; i < s.data.wavelengthNm.size(); i += 7) {
        const double nm = s.data.wavelengthNm[i];
        const double t = s.device.transmissionDb(nm);
        if (t < -12.0)
            continue; // skirts and stop band: too few counts for a level test
        const double laser = s.cond.laser.powerDbm(nm);
        // Decodes the raw word of a channel and turns the level into dBm at the sweep's own
        // reading, the same path a reader takes.
        auto dbm = [&](Channel ch, int code) {
            return physicstest::levelToDbm(
                c, ch, physicstest::decodeWord(c, ch, s.data.byCode[code][i]), reading);
        };
        const double sign = dbm(physicstest::Sign, kCodeSign);
        const double ref = dbm(physicstest::Ref, kCodeRefc);
        // CH-1 alone must equal laser power plus device transmission. Its reference-normalised
        // value uses correction curve A, and CH-2 below uses curve B.
        ASSERT_NEAR(sign, laser + t, p.toleranceDb) << "CH-1 at " << nm;
        // Reference-normalised and corrected, as a spectrum is built: the device itself.
        ASSERT_NEAR(sign - ref - physicstest::correctionDb(c, false, nm), t, p.toleranceDb)
            << "CH-1/CH-3 at " << nm;
        if (hasCh2) {
            const double tias = dbm(physicstest::Tias, kCodeTias);
            ASSERT_NEAR(tias - ref - physicstest::correctionDb(c, true, nm), t, p.toleranceDb)
                << "CH-2/CH-3 at " << nm;
        }
        ++checked;
    }
    // Requires more than 50 checked samples, so skipping low-transmission points cannot empty the
    // test.
    EXPECT_GT(checked, 50);
}

// Noisy cases get a tenfold tolerance. The last two pass a reading in tenths instead of the
// calibration's own.
INSTANTIATE_TEST_SUITE_P(
    AllModels, DecodedLevels,
    ::testing::Values(LevelCase{0, "dwdm", false, 0.012}, LevelCase{1, "dwdm", false, 0.006},
                      LevelCase{2, "notch", false, 0.012}, LevelCase{3, "thru", false, 0.012},
                      LevelCase{4, "dwdm", false, 0.006}, LevelCase{5, "notch", false, 0.006},
                      LevelCase{0, "thru", true, 0.06}, LevelCase{1, "thru", true, 0.06},
                      // A warmer detector head: the rows are interpolated further along.
                      LevelCase{0, "dwdm", false, 0.012, 350},
                      LevelCase{4, "thru", false, 0.006, 150}));

struct SaturationCase {
    int model;
    int detector; // 0 CH-1, 1 CH-2, 2 CH-3
};

class Saturation : public ::testing::TestWithParam<SaturationCase> {};

TEST_P(Saturation, OnlyTheFaultyInputCrossesItsLimit) {
    // detector indexes channels and codes in the order Sign, Tias, Ref, matching 0 CH-1, 1 CH-2, 2
    // CH-3.
    const auto [model, detector] = GetParam();
    CalibrationContent c = physicalCalibrationContent(model, 0);
    InstrumentPhysics physics(c);
    const DeviceModel thru = DeviceModel::fromName("thru");
    SweepConditions cond;
    cond.sweep = {1500.0, 1630.0, 100.0};
    cond.readingTenths = c.operatingReading;
    cond.noise = false;
    const SweepRequest req{10000, 10000.0 / 1.3, 1};
    const Channel channels[3] = {physicstest::Sign, physicstest::Tias, physicstest::Ref};
    const int codes[3] = {kCodeSign, kCodeTias, kCodeRefc};
    // Synthesises a thru sweep over the full 1500-1630 nm range and keeps each channel's largest
    // decoded level, starting from 0.
    auto maxima = [&](const SweepConditions &k) {
        std::mt19937_64 rng(1);
        SweepData d = synthesiseSweep(physics, thru, req, k, rng);
        std::array<double, 3> m{};
        for (int ch = 0; ch < 3; ++ch)
            for (uint16_t w : d.byCode[codes[ch]])
                m[ch] = std::max(m[ch], physicstest::decodeWord(c, channels[ch], w));
        return m;
    };
    const auto normal = maxima(cond);
    // Without a fault, every channel must stay at least 200 below its limit, so the 15 dB added
    // below is what pushes one over.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_LT(normal[ch], physicstest::saturationLimit(model, channels[ch]) - 200) << ch;
    cond.extraInputDb[detector] = 15.0;
    const auto faulty = maxima(cond);
    for (int ch = 0; ch < 3; ++ch) {
        const double limit = physicstest::saturationLimit(model, channels[ch]);
        // Only the detector given extra input may exceed its limit; trunc drops the fraction
        // before that comparison.
        if (ch == detector)
            EXPECT_GT(std::trunc(faulty[ch]), limit) << ch;
        else
            EXPECT_LT(faulty[ch], limit) << ch;
    }
}

// Pairs of model and detector; models 1, 4 and 5 use the wide limits, the others 15800.
INSTANTIATE_TEST_SUITE_P(EachDetector, Saturation,
                         ::testing::Values(SaturationCase{0, 0}, SaturationCase{0, 2},
                                           SaturationCase{1, 0}, SaturationCase{1, 1},
                                           SaturationCase{1, 2}, SaturationCase{2, 1},
                                           SaturationCase{4, 1}, SaturationCase{5, 2}));

} // namespace
