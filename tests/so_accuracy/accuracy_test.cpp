// Measured insertion-loss spectra through the real liblumavo.so against kmrsim's physical
// truth: every -3 dB edge and every top of the dwdm device's pass bands, for each clock kind
// and model, noise off and on, on a narrow slow sweep and on the full-range fast one; what
// the nominal axis would miss; and two modules scanning at once on two slots.
#include "band_truth.h"
#include "library_case.h"
#include "passband_edges.h"
#include "scan_wait.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace accuracy {
namespace {

using kmrtest::Boxes;
using kmrtest::ClearBoxes;
using kmrtest::WaitForScan;

constexpr int kPortIndexA = 5; // COM6, kmrsim's default module port
constexpr int kPortIndexB = 8; // COM9, the second module's

// 11 nm around the eight bands (1550.68 .. 1556.80 nm) at 10 nm/s: about 1.2 pm between
// samples on every model, output on a 1 pm grid.
struct Sweep {
    int startNm = 1548;
    int stopNm = 1559;
    int speed = 10;
    int points = 11001;
    int averageCount = 1;
    int stepMode = 0; // non-zero: the fixed-step frame (speed from its table)
};

std::vector<std::string> SimArgs(int model, int clockKind, bool noise, const Sweep &sweep) {
    return {"--no-laser",
            "--device",
            "dwdm",
            "--noise",
            noise ? "on" : "off",
            "--model",
            std::to_string(model),
            "--clock-kind",
            std::to_string(clockKind),
            "--sweep-start",
            std::to_string(sweep.startNm),
            "--sweep-stop",
            std::to_string(sweep.stopNm),
            "--sweep-speed",
            std::to_string(sweep.speed)};
}

// Models 2..5 read their clock from the .fclk file kmrsim names in its ready line.
void UseFclkOf(const kmrtest::SimProcess &sim) {
    const std::string &ready = sim.readyLine();
    const auto at = ready.find(" fclk ");
    if (at == std::string::npos)
        unsetenv("LUMAVO_FCLK_FILE");
    else
        setenv("LUMAVO_FCLK_FILE", ready.substr(at + 6).c_str(), 1);
}

std::vector<BandTruth> TruthOf(const kmrtest::SimProcess &sim) {
    return ReadBandTruth(sim.comDir() + "/kmrsim-truth.json");
}

struct Spectrum {
    std::vector<double> nm;
    std::vector<double> db;
};

// The spectrum as the operator program takes it: wavelengths delivered in pm, values in dB
// relative to the laser (the library divides by the reference detector), used as they are.
Spectrum FetchSpectrum(int handle, int points, int channelSel) {
    std::vector<float> wl(static_cast<size_t>(points), NAN), values(wl.size(), NAN);
    EXPECT_EQ(Lumavo_Get_ScanData(handle, wl.data(), values.data(), points, channelSel), 1);
    Spectrum s;
    for (size_t i = 0; i < wl.size(); ++i) {
        s.nm.push_back(wl[i] / 1000.0);
        s.db.push_back(values[i]);
    }
    return s;
}

struct WorstErrors {
    double edgePm = 0.0;
    double levelDb = 0.0;
};

// Holds every band against its truth; returns the worst deviations seen.
WorstErrors CompareWithTruth(const Spectrum &s, const std::vector<BandTruth> &truth,
                             double edgeTolPm, double levelTolDb) {
    WorstErrors worst;
    EXPECT_EQ(truth.size(), 8u) << "the dwdm truth lists eight bands";
    EXPECT_TRUE(std::is_sorted(s.nm.begin(), s.nm.end()));
    const auto windows = BandWindows(truth);
    for (size_t b = 0; b < truth.size(); ++b) {
        SCOPED_TRACE("band at " + std::to_string(truth[b].centreNm) + " nm");
        const MeasuredBand m = MeasurePassBand(s.nm, s.db, windows[b].first, windows[b].second);
        EXPECT_TRUE(m.found);
        if (!m.found) {
            worst.edgePm = worst.levelDb = INFINITY;
            continue;
        }
        const double leftPm = (m.leftNm - truth[b].leftNm) * 1000.0;
        const double rightPm = (m.rightNm - truth[b].rightNm) * 1000.0;
        const double levelDb = m.levelDb - truth[b].levelDb;
        EXPECT_LE(std::fabs(leftPm), edgeTolPm) << "left edge " << m.leftNm;
        EXPECT_LE(std::fabs(rightPm), edgeTolPm) << "right edge " << m.rightNm;
        EXPECT_LE(std::fabs(levelDb), levelTolDb) << "top " << m.levelDb;
        worst.edgePm = std::max({worst.edgePm, std::fabs(leftPm), std::fabs(rightPm)});
        worst.levelDb = std::max(worst.levelDb, std::fabs(levelDb));
    }
    return worst;
}

void Report(const std::string &name, const WorstErrors &w) {
    std::printf("[accuracy] %s: worst edge %.3f pm, worst top %.4f dB\n", name.c_str(), w.edgePm,
                w.levelDb);
    ::testing::Test::RecordProperty("worstEdgePm", std::to_string(w.edgePm));
    ::testing::Test::RecordProperty("worstTopDb", std::to_string(w.levelDb));
}

class Accuracy : public ::testing::Test {
protected:
    void SetUp() override { kmrtest::BeginLibraryCase(); }
    void TearDown() override { kmrtest::EndLibraryCase(); }

    // Opens and connects; the boxes of the connection (the external-clock prompt of models
    // 2..5) are dropped, so that only the scan's count.
    static int Open(int portIndex) {
        const int handle = kmrtest::OpenAndConnect(portIndex);
        ClearBoxes();
        return handle;
    }
};

struct AccuracyCase {
    std::string name;
    int model;
    int clockKind;
    int channel; // 0 CH-1, 1 CH-2 (two-channel models)
    bool noise;
    double edgeTolPm;
    double levelTolDb;
    Sweep sweep = {};
};

void PrintTo(const AccuracyCase &c, std::ostream *os) {
    *os << c.name;
}

class DwdmAccuracy : public Accuracy, public ::testing::WithParamInterface<AccuracyCase> {};

TEST_P(DwdmAccuracy, EdgesAndTopsMatchTheTruth) {
    const AccuracyCase &c = GetParam();
    const Sweep &sweep = c.sweep;
    kmrtest::SimProcess sim(SimArgs(c.model, c.clockKind, c.noise, sweep));
    UseFclkOf(sim);
    const int handle = Open(kPortIndexA);
    ASSERT_EQ(Lumavo_Start_Scan(handle, sweep.startNm, sweep.stopNm, sweep.speed,
                                sweep.averageCount, sweep.points, c.channel, sweep.stepMode),
              1);
    ASSERT_EQ(WaitForScan(handle), 1);
    const Spectrum s = FetchSpectrum(handle, sweep.points, c.channel);
    ASSERT_EQ(s.nm.size(), static_cast<size_t>(sweep.points));
    EXPECT_NEAR(s.nm.front(), sweep.startNm, 1e-6);
    EXPECT_NEAR(s.nm.back(), sweep.stopNm, 1e-3);

    Report(c.name, CompareWithTruth(s, TruthOf(sim), c.edgeTolPm, c.levelTolDb));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

constexpr double kQuietEdgePm = 1.0, kQuietTopDb = 0.02;
constexpr double kNoisyEdgePm = 3.0, kNoisyTopDb = 0.05;

// kmrsim's own sweep: 50 nm at 100 nm/s, 2.5 pm between output points.
constexpr Sweep kFullRange{1520, 1570, 100, 20001, 1, 0};

// Models 0 and 1, every clock kind, noise off and on, on one sweep.
std::vector<AccuracyCase> KindsAndNoise(const std::string &suffix, const Sweep &sweep) {
    std::vector<AccuracyCase> cases;
    for (bool noise : {false, true})
        for (int model : {0, 1})
            for (int kind : {0, 1, 2})
                cases.push_back({"Model" + std::to_string(model) + "Kind" + std::to_string(kind) +
                                     suffix + (noise ? "Noisy" : ""),
                                 model, kind, 0, noise, noise ? kNoisyEdgePm : kQuietEdgePm,
                                 noise ? kNoisyTopDb : kQuietTopDb, sweep});
    return cases;
}

std::vector<AccuracyCase> AllCases() {
    std::vector<AccuracyCase> cases = KindsAndNoise("", Sweep{});
    const auto fullRange = KindsAndNoise("FullRange", kFullRange);
    cases.insert(cases.end(), fullRange.begin(), fullRange.end());
    cases.insert(cases.end(),
                 {AccuracyCase{"Model2Kind0Ch1", 2, 0, 0, false, kQuietEdgePm, kQuietTopDb},
                  AccuracyCase{"Model2Kind0Ch2", 2, 0, 1, false, kQuietEdgePm, kQuietTopDb},
                  // 4 pm per sample at 50 nm/s: the fixed-step frame and its axis.
                  AccuracyCase{"Model0Kind1FixedStep", 0, 1, 0, false, kQuietEdgePm, kQuietTopDb,
                               Sweep{1548, 1559, 50, 11001, 1, 1}},
                  AccuracyCase{"Model1Kind2FixedStep", 1, 2, 0, false, kQuietEdgePm, kQuietTopDb,
                               Sweep{1548, 1559, 100, 11001, 1, 1}},
                  AccuracyCase{"Model1Kind0Averaged8Noisy", 1, 0, 0, true, kNoisyEdgePm,
                               kNoisyTopDb, Sweep{1548, 1559, 10, 11001, 8, 0}},
                  // 20 nm at 20 nm/s on a 1 pm grid.
                  AccuracyCase{"Model1Kind1Span20Noisy", 1, 1, 0, true, kNoisyEdgePm, kNoisyTopDb,
                               Sweep{1545, 1565, 20, 20001, 1, 0}}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, DwdmAccuracy, ::testing::ValuesIn(AllCases()),
                         [](const auto &info) { return info.param.name; });

// What the clock is worth: the same edges read from an align-mode trace of kmrsim's own
// sweep, which lies on the nominal axis that assumes a sweep linear in wavelength.
TEST_F(Accuracy, NominalAxisMissesTheEdgesByTheSweepsNonLinearity) {
    const Sweep &sweep = kFullRange;
    kmrtest::SimProcess sim(SimArgs(0, 0, false, sweep));
    const int handle = Open(kPortIndexA);
    ASSERT_EQ(Lumavo_AlignMode_Scan(handle, sweep.startNm, sweep.stopNm, sweep.speed, 0, 0), 1);
    ASSERT_EQ(WaitForScan(handle), 1);
    std::vector<float> axis(20480), dbm(20480);
    int count = 0;
    ASSERT_EQ(Lumavo_Get_AlignMode_Data(handle, axis.data(), dbm.data(), &count, 0), 1);
    ASSERT_GT(count, 0);
    ASSERT_LE(count, static_cast<int>(axis.size()));
    Spectrum s;
    for (int i = 0; i < count; ++i) {
        s.nm.push_back(axis[static_cast<size_t>(i)] / 1000.0);
        s.db.push_back(dbm[static_cast<size_t>(i)]);
    }

    // The trace is in dBm (no reference): each band's own top is its level.
    const std::vector<BandTruth> truth = TruthOf(sim);
    ASSERT_EQ(truth.size(), 8u);
    const auto windows = BandWindows(truth);
    double worstEdgePm = 0.0;
    for (size_t b = 0; b < truth.size(); ++b) {
        const MeasuredBand m = MeasurePassBand(s.nm, s.db, windows[b].first, windows[b].second);
        ASSERT_TRUE(m.found) << "band at " << truth[b].centreNm << " nm";
        worstEdgePm = std::max({worstEdgePm, std::fabs(m.leftNm - truth[b].leftNm) * 1000.0,
                                std::fabs(m.rightNm - truth[b].rightNm) * 1000.0});
    }
    std::printf("[accuracy] nominal axis: worst edge %.1f pm\n", worstEdgePm);
    EXPECT_GT(worstEdgePm, 1.0) << "the clock-based spectrum does better than this";
}

// Two simulators, each in its own COM folder, joined in one folder as COM6 and COM9: two
// slots, two links, two workers. Paced, so that two sweeps started together overlap.
class TwoModules : public Accuracy {
protected:
    void SetUp() override {
        Accuracy::SetUp();
        sweepB.startNm = 1549;
        sweepB.stopNm = 1558;
        sweepB.points = 9001;
        auto argsA = SimArgs(0, 1, false, sweepA);
        auto argsB = SimArgs(1, 2, false, sweepB);
        argsA.push_back("--paced");
        argsB.insert(argsB.end(), {"--paced", "--module-port", std::to_string(kPortIndexB + 1)});
        simA = std::make_unique<kmrtest::SimProcess>(argsA);
        simB = std::make_unique<kmrtest::SimProcess>(argsB);
        joined = std::make_unique<kmrtest::TempComDir>();
        for (const auto &[sim, port] :
             {std::pair{simA.get(), kPortIndexA}, std::pair{simB.get(), kPortIndexB}}) {
            const std::string name = "/COM" + std::to_string(port + 1);
            std::filesystem::create_symlink(std::filesystem::read_symlink(sim->comDir() + name),
                                            joined->path() + name);
        }
        handleA = Open(kPortIndexA);
        handleB = Open(kPortIndexB);
        ASSERT_NE(handleA, handleB);
    }
    void TearDown() override {
        Accuracy::TearDown();
        joined.reset();
        simB.reset();
        simA.reset();
    }

    void StartBoth() {
        ASSERT_EQ(Lumavo_Start_Scan(handleA, sweepA.startNm, sweepA.stopNm, sweepA.speed, 1,
                                    sweepA.points, 0, 0),
                  1);
        ASSERT_EQ(Lumavo_Start_Scan(handleB, sweepB.startNm, sweepB.stopNm, sweepB.speed, 1,
                                    sweepB.points, 0, 0),
                  1);
        // A paced sweep lasts about a second before its first block: both still run.
        EXPECT_EQ(Lumavo_Is_Scan_Done(handleA), 0);
        EXPECT_EQ(Lumavo_Is_Scan_Done(handleB), 0);
    }

    void ExpectBMatchesItsTruth() {
        const Spectrum b = FetchSpectrum(handleB, sweepB.points, 0);
        EXPECT_NEAR(b.nm.front(), sweepB.startNm, 1e-6);
        EXPECT_NEAR(b.nm.back(), sweepB.stopNm, 1e-3);
        Report("module B (model 1, kind 2)",
               CompareWithTruth(b, TruthOf(*simB), kQuietEdgePm, kQuietTopDb));
    }

    Sweep sweepA, sweepB;
    std::unique_ptr<kmrtest::SimProcess> simA, simB;
    std::unique_ptr<kmrtest::TempComDir> joined;
    int handleA = -1, handleB = -1;
};

TEST_F(TwoModules, ScanningAtOnceBothMatchTheirTruth) {
    StartBoth();
    ASSERT_EQ(WaitForScan(handleA), 1);
    ASSERT_EQ(WaitForScan(handleB), 1);

    const Spectrum a = FetchSpectrum(handleA, sweepA.points, 0);
    EXPECT_NEAR(a.nm.front(), sweepA.startNm, 1e-6);
    EXPECT_NEAR(a.nm.back(), sweepA.stopNm, 1e-3);
    Report("module A (model 0, kind 1)",
           CompareWithTruth(a, TruthOf(*simA), kQuietEdgePm, kQuietTopDb));
    ExpectBMatchesItsTruth();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// A stop belongs to its slot: the other module's scan runs on to a true spectrum.
TEST_F(TwoModules, StoppingOneLeavesTheOtherScanning) {
    StartBoth();
    EXPECT_EQ(Lumavo_Stop_Scan(handleA), -9);
    EXPECT_EQ(Lumavo_Is_Scan_Done(handleA), -9);
    ASSERT_EQ(WaitForScan(handleB), 1);
    EXPECT_EQ(Lumavo_Is_Scan_Done(handleA), -9);
    ExpectBMatchesItsTruth();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

} // namespace
} // namespace accuracy
