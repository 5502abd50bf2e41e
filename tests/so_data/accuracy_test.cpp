// Spectra through the real library against kmrsim's physical truth: the device's -3 dB
// edges and flat-top levels, for each clock kind on a KMR-100 and a KMR-200, with the
// simulator's noise off (1 pm, 0.02 dB) and on (3 pm, 0.05 dB).
#include "lumavo.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr int kModulePortIndex = 5; // COM6

// One true band: its -3 dB edges in nm and its flat-top level in dB.
struct Band {
    double leftNm, rightNm, levelDb;
};

std::vector<Band> ReadTruth(const std::string &path) {
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    const std::string s = text.str();
    // The truth file is matched with a regex, not parsed as JSON, so the four keys must appear in
    // this order and spacing; bandwidthNm must be present but is discarded. A missing file gives
    // no bands, and the test asserts against that.
    const std::regex band(
        R"re("leftNm": ([-0-9.]+), "rightNm": ([-0-9.]+), "bandwidthNm": [-0-9.]+, "levelDb": ([-0-9.]+))re");
    std::vector<Band> bands;
    for (std::sregex_iterator it(s.begin(), s.end(), band), end; it != end; ++it)
        bands.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return bands;
}

// Where the spectrum crosses level nearest to guessNm, linearly interpolated (nm).
double Crossing(const std::vector<float> &nm, const std::vector<float> &db, double level,
                double guessNm) {
    double best = NAN;
    for (size_t i = 1; i < nm.size(); ++i) {
        const double a = db[i - 1] - level, b = db[i] - level;
        // Skips pairs on the same side of the level; a pair counts only when one sample is at or
        // below it and the other above.
        if ((a <= 0) == (b <= 0))
            continue;
        // Linear interpolation: -5 dB at 1550.000 and -1 dB at 1550.001 with level -4 give a = -1,
        // b = 3, x = 1550.00025.
        const double x = nm[i - 1] + (nm[i] - nm[i - 1]) * a / (a - b);
        if (std::isnan(best) || std::fabs(x - guessNm) < std::fabs(best - guessNm))
            best = x;
    }
    // NaN when the spectrum never crosses the level.
    return best;
}

class Accuracy : public ::testing::TestWithParam<std::tuple<int, int, bool>> {
protected:
    void TearDown() override {
        Lumavo_Stop_All();
        Lumavo_Release_All();
        Lumavo_Set_Message_Handler(nullptr);
        // The simulator is stopped only after the library has stopped and released everything;
        // holding it in a unique_ptr lets TearDown do this even when an ASSERT ends the test
        // early.
        sim.reset();
    }
    std::unique_ptr<kmrtest::SimProcess> sim;
};

TEST_P(Accuracy, DwdmEdgesAndLevelsMatchTheTruth) {
    const auto [model, kind, noise] = GetParam();
    sim = std::make_unique<kmrtest::SimProcess>(std::vector<std::string>{
        "--no-laser", "--noise", noise ? "on" : "off", "--device", "dwdm", "--model",
        std::to_string(model), "--clock-kind", std::to_string(kind)});
    Lumavo_Set_Message_Handler([](const char *, const char *, int) {});
    Lumavo_Initialize_Lib(0);
    const int handle = Lumavo_Initialize_Port(kModulePortIndex);
    ASSERT_EQ(Lumavo_Initialize_Connection(handle), 1);
    // 20001 points over 1520 to 1570 nm is a 2.5 pm step; the buffers below are sized to match.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 20001, 0, 0), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // Polls every 5 ms while the status is 0; at the deadline the status is still 0 and the assert
    // fails.
    while ((status = Lumavo_Is_Scan_Done(handle)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(status, 1);
    std::vector<float> wl(20001), db(20001);
    ASSERT_EQ(Lumavo_Get_ScanData(handle, wl.data(), db.data(), 20001, 0), 1);
    // The library gives wavelengths in pm; the truth is in nm.
    for (float &x : wl)
        x /= 1000.0f;

    const std::vector<Band> truth = ReadTruth(sim->comDir() + "/kmrsim-truth.json");
    ASSERT_FALSE(truth.empty());
    double worstEdgePm = 0.0, worstLevelDb = 0.0;
    for (const Band &b : truth) {
        const double centre = 0.5 * (b.leftNm + b.rightNm);
        // lower_bound relies on the wavelengths rising; it picks the first sample at or above the
        // band centre for the level check.
        const size_t at =
            size_t(std::lower_bound(wl.begin(), wl.end(), float(centre)) - wl.begin());
        worstLevelDb = std::max(worstLevelDb, std::fabs(db[at] - b.levelDb));
        // Each edge is the -3 dB crossing nearest the true edge, so crossings of neighbouring
        // bands are not picked up.
        const double left = Crossing(wl, db, b.levelDb - 3.0, b.leftNm);
        const double right = Crossing(wl, db, b.levelDb - 3.0, b.rightNm);
        worstEdgePm = std::max({worstEdgePm, std::fabs(left - b.leftNm) * 1000.0,
                                std::fabs(right - b.rightNm) * 1000.0});
    }
    std::printf("model %d kind %d noise %s: worst edge %.3f pm, worst level %.4f dB over %zu "
                "bands\n",
                model, kind, noise ? "on" : "off", worstEdgePm, worstLevelDb, truth.size());
    EXPECT_LT(worstEdgePm, noise ? 3.0 : 1.0);
    EXPECT_LT(worstLevelDb, noise ? 0.05 : 0.02);
}

// What the clock is worth: the same edges read from an align-mode trace, which lies on
// the nominal axis that assumes a sweep linear in wavelength.
TEST_F(Accuracy, NominalAxisMissesTheEdgesByTheSweepsNonLinearity) {
    sim = std::make_unique<kmrtest::SimProcess>(std::vector<std::string>{
        "--no-laser", "--noise", "off", "--device", "dwdm", "--model", "0"});
    Lumavo_Set_Message_Handler([](const char *, const char *, int) {});
    Lumavo_Initialize_Lib(0);
    const int handle = Lumavo_Initialize_Port(kModulePortIndex);
    ASSERT_EQ(Lumavo_Initialize_Connection(handle), 1);
    ASSERT_EQ(Lumavo_AlignMode_Scan(handle, 1520, 1570, 100, 0, 0), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while ((status = Lumavo_Is_Scan_Done(handle)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(status, 1);
    std::vector<float> axis(20480), dbm(20480);
    int count = 0;
    // Count receives the number of samples written; 20480 is the buffer's capacity.
    ASSERT_EQ(Lumavo_Get_AlignMode_Data(handle, axis.data(), dbm.data(), &count, 0), 1);
    axis.resize(size_t(count));
    dbm.resize(size_t(count));
    for (float &x : axis)
        x /= 1000.0f;

    double worstEdgePm = 0.0;
    for (const Band &b : ReadTruth(sim->comDir() + "/kmrsim-truth.json")) {
        // The trace is in dBm (no reference): take the band's own top as its level.
        float top = -1000.0f;
        // Samples strictly inside the true edges set the top; with none, the top stays at -1000.
        for (size_t i = 0; i < axis.size(); ++i)
            if (axis[i] > b.leftNm && axis[i] < b.rightNm)
                top = std::max(top, dbm[i]);
        const double left = Crossing(axis, dbm, top - 3.0, b.leftNm);
        const double right = Crossing(axis, dbm, top - 3.0, b.rightNm);
        worstEdgePm = std::max({worstEdgePm, std::fabs(left - b.leftNm) * 1000.0,
                                std::fabs(right - b.rightNm) * 1000.0});
    }
    std::printf("nominal axis: worst edge %.1f pm\n", worstEdgePm);
    EXPECT_GT(worstEdgePm, 1.0) << "the clock-based spectrum does better than this";
}

// Two models, three clock kinds and noise off and on give 12 cases, named like "Model1Kind2Noise".
INSTANTIATE_TEST_SUITE_P(Kinds, Accuracy,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Range(0, 3),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return "Model" + std::to_string(std::get<0>(info.param)) + "Kind" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Noise" : "Clean");
                         });

} // namespace
