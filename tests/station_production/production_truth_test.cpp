// The production figures of spectra measured through liblumavo.so from kmrsim over real
// ptys, noise on, held against the simulator's truth file with the tolerances the figures
// are held to (docs/ANALYSIS.md): wavelengths 3 pm, levels 0.05 dB, isolation 0.5 dB.
#include "production_analysis.h"

#include "lumavo.h"
#include "scan_wait.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace station::production;
using nlohmann::json;

constexpr double kWavelengthTolPm = 3.0;
constexpr double kLevelTolDb = 0.05;
constexpr double kIsolationTolDb = 0.5;
constexpr int kPoints = 20001; // 1520 .. 1570 nm, 2.5 pm apart

struct DeviceCase {
    std::string device;
    SpectrumKind kind;
    bool demux;
    size_t channels;
};

// gtest prints the parameter as the device name in test output instead of raw bytes.
void PrintTo(const DeviceCase &c, std::ostream *os) {
    *os << c.device;
}

class MeasuredDevices : public ::testing::TestWithParam<DeviceCase> {
protected:
    // The library is initialised before each case and released after it, so no handle or port
    // carries over between devices.
    void SetUp() override { Lumavo_Initialize_Lib(0); }
    void TearDown() override { Lumavo_Release_All(); }
};

// Tracks the largest deviation seen per kind for the summary line; each check still fails on its
// own tolerance.
struct Worst {
    double pm = 0.0, db = 0.0, isolationDb = 0.0;
    void pmOff(double measuredNm, double truthNm) {
        const double off = std::fabs(measuredNm - truthNm) * 1e3;
        EXPECT_LE(off, kWavelengthTolPm) << measuredNm << " against " << truthNm;
        // EXPECT_LE fails on NaN, and std::max(pm, NaN) would keep pm and hide it. The NaN case
        // therefore sets infinity, so the summary shows it.
        pm = std::isnan(off) ? INFINITY : std::max(pm, off);
    }
    // The caller passes the bucket, db or isolationDb, that this deviation feeds.
    void dbOff(double measured, double truth, double tol, double &worst) {
        const double off = std::fabs(measured - truth);
        EXPECT_LE(off, tol) << measured << " against " << truth;
        worst = std::isnan(off) ? INFINITY : std::max(worst, off);
    }
};

TEST_P(MeasuredDevices, FiguresMatchTheTruthWithNoise) {
    const DeviceCase &c = GetParam();
    // The simulator runs with noise on and no laser, and serves the chosen device.
    kmrtest::SimProcess sim({"--no-laser", "--device", c.device, "--noise", "on"});
    const int handle = Lumavo_Initialize_Port(5);
    // A handle below 1001 is a failure to open the port.
    ASSERT_GE(handle, 1001);
    ASSERT_EQ(Lumavo_Initialize_Connection(handle), 1);
    // The sweep runs from 1520 to 1570 nm over kPoints points; the other arguments are passed as
    // shown.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, kPoints, 0, 0), 1);
    ASSERT_EQ(kmrtest::WaitForScan(handle), 1);
    std::vector<float> pm(kPoints), level(kPoints);
    ASSERT_EQ(Lumavo_Get_ScanData(handle, pm.data(), level.data(), kPoints, 0), 1);
    std::vector<double> nm, db;
    for (int i = 0; i < kPoints; ++i) {
        // The first array is divided by 1000 to give nanometres; the second is taken as dB.
        nm.push_back(pm[static_cast<size_t>(i)] / 1000.0);
        db.push_back(level[static_cast<size_t>(i)]);
    }

    std::ifstream in(sim.comDir() + "/kmrsim-truth.json");
    // Parsing with exceptions off: bad JSON gives a discarded value, which the next line checks.
    const json truth = json::parse(in, nullptr, false);
    ASSERT_FALSE(truth.is_discarded());
    ProductionRequest request;
    request.kind = c.kind;
    request.demuxPort = c.demux;
    // Grid spacing and window half-width come from the truth file, so the analysis and the truth
    // use one grid.
    request.gridSpacingGHz = truth["grid"]["spacingGHz"];
    request.passbandHalfWidthGHz = truth["grid"]["windowHalfWidthGHz"];
    // These six levels are the ones matched against the truth widths below, by exact equality.
    request.bandwidthLevelsDb = {-0.5, -1.0, -3.0, -10.0, -20.0, -30.0};
    const ProductionResult r = AnalyseProduction(request, nm, db);
    ASSERT_EQ(r.refusal, ProductionRefusal::None) << RefusalText(r.refusal);
    ASSERT_EQ(r.channels.size(), c.channels);
    // The truth must list as many production channels as the analysis found.
    ASSERT_EQ(truth["production"].size(), c.channels);

    Worst worst;
    for (const json &t : truth["production"]) {
        const int number = t["channel"];
        SCOPED_TRACE(c.device + " channel " + std::to_string(number));
        // Truth channels are numbered in the device's own order: match by wavelength.
        const double peakNm = t["peakNm"];
        // Nearest measured peak to the truth peak, starting from the first row; the ASSERT on the
        // count ensures the list is not empty.
        const ChannelFigures *m = &r.channels.front();
        for (const ChannelFigures &f : r.channels)
            if (std::fabs(f.peakNm - peakNm) < std::fabs(m->peakNm - peakNm))
                m = &f;
        worst.pmOff(m->peakNm, peakNm);
        // Both offsets are scaled to nm so that pmOff's ×1e3 gives picometres again.
        worst.pmOff(m->offsetPm * 1e-3, t["offsetPm"].get<double>() * 1e-3);
        EXPECT_NEAR(m->gridTHz, t["gridTHz"].get<double>(), 1e-9);
        worst.dbOff(m->peakLevelDb, t["peakLevelDb"], kLevelTolDb, worst.db);
        worst.dbOff(m->insertionLossDb, t["insertionLossDb"], kLevelTolDb, worst.db);
        // Ripple, notch depth and isolation are checked only when the truth entry has them.
        if (t.contains("rippleDb"))
            worst.dbOff(m->rippleDb, t["rippleDb"], kLevelTolDb, worst.db);
        if (t.contains("notchDepthDb"))
            worst.dbOff(m->notchDepthDb, t["notchDepthDb"], kLevelTolDb, worst.db);
        if (t.contains("adjacentIsolationDb")) {
            worst.dbOff(m->adjacentIsolationDb, t["adjacentIsolationDb"], kIsolationTolDb,
                        worst.isolationDb);
            worst.dbOff(m->nonAdjacentIsolationDb, t["nonAdjacentIsolationDb"], kIsolationTolDb,
                        worst.isolationDb);
        }
        size_t widthsChecked = 0;
        for (const json &w : truth["widths"]) {
            // The truth widths are one flat list for all channels, filtered here by channel
            // number.
            if (w["channel"] != number)
                continue;
            const double levelDb = w["levelDb"];
            SCOPED_TRACE("level " + std::to_string(levelDb));
            for (const LevelWidth &mw : m->widths)
                if (mw.levelDb == levelDb) {
                    ++widthsChecked;
                    EXPECT_TRUE(mw.found);
                    worst.pmOff(mw.leftNm, w["leftNm"]);
                    worst.pmOff(mw.rightNm, w["rightNm"]);
                    if (levelDb == -3.0)
                        worst.pmOff(m->centreNm,
                                    0.5 * (w["leftNm"].get<double>() + w["rightNm"].get<double>()));
                }
        }
        // At least four of the six requested levels must have a truth width to compare.
        EXPECT_GE(widthsChecked, 4u);
    }
    std::printf("[production] %s: worst %.3f pm, %.4f dB, isolation %.3f dB\n", c.device.c_str(),
                worst.pm, worst.db, worst.isolationDb);
}

INSTANTIATE_TEST_SUITE_P(Devices, MeasuredDevices,
                         ::testing::Values(DeviceCase{"dwdm", SpectrumKind::Transmission, false, 8},
                                           DeviceCase{"demux", SpectrumKind::Transmission, true, 1},
                                           DeviceCase{"notch", SpectrumKind::Reflection, false, 1}),
                         [](const auto &info) { return info.param.device; });

} // namespace
