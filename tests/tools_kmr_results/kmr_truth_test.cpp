// The production figures as kmr stores them — measured through the station core from
// kmrsim with noise on — held against the simulator's truth: wavelengths 3 pm, levels
// 0.05 dB, isolation 0.5 dB.
#include "child_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace {

using nlohmann::json;

// One simulated device: the kmrsim device name, extra `kmr measure` arguments for it, and the
// number of production channel rows that both kmr's JSON and the truth file must hold.
struct DeviceCase {
    std::string device;
    std::vector<std::string> options;
    size_t channels;
};

// gtest calls this to print the parameter, so failure output names the device instead of dumping
// raw bytes.
void PrintTo(const DeviceCase &c, std::ostream *os) {
    *os << c.device;
}

class KmrTruth : public ::testing::TestWithParam<DeviceCase> {};

// A missing or non-numeric figure gives NaN: the distance comparisons in the row search are then
// false, and near's EXPECT_LE fails.
double Number(const json &row, const std::string &key) {
    return row.contains(key) && row[key].is_number() ? row[key].get<double>() : NAN;
}

TEST_P(KmrTruth, StoredFiguresMatchTheSimulatorsTruth) {
    const DeviceCase &c = GetParam();
    // kmr reaches the simulator through KMR_COM_DIR; that directory also receives the results
    // database and kmrsim-truth.json.
    kmrtest::SimProcess sim({"--no-laser", "--device", c.device, "--noise", "on"});
    std::vector<std::string> argv{KMR_BIN,      "measure", "--module", "COM6",
                                  "--points",   "20001",   "--dut",    "truth-" + c.device,
                                  "--operator", "ci",      "--db",     sim.comDir() + "/results.db",
                                  "--json"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const auto r =
        kmrtest::RunCommand(argv, {"KMR_COM_DIR=" + sim.comDir()}, std::chrono::seconds(60));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json doc = json::parse(r.out);
    const json &rows = doc["production"]["channels"];
    ASSERT_EQ(rows.size(), c.channels);
    EXPECT_FALSE(doc["production"]["stored"]["spooled"].get<bool>());

    std::ifstream in(sim.comDir() + "/kmrsim-truth.json");
    const json truth = json::parse(in);
    ASSERT_EQ(truth["production"].size(), c.channels);
    double worstPm = 0.0, worstDb = 0.0, worstIso = 0.0;
    // Records each failing figure and tracks the worst offset; a NaN offset (a missing figure)
    // sets worst to infinity, so the summary line shows it.
    auto near = [](double measured, double expected, double tol, double &worst) {
        const double off = std::fabs(measured - expected);
        EXPECT_LE(off, tol) << measured << " against " << expected;
        worst = std::isnan(off) ? INFINITY : std::max(worst, off);
    };
    for (const json &t : truth["production"]) {
        const double peakNm = t["peakNm"];
        SCOPED_TRACE(c.device + " at " + std::to_string(peakNm));
        // The row whose peak lies nearest the true peak is matched; a row without peakNm never
        // replaces the current one, because the NaN comparison is false.
        const json *m = &rows[0];
        for (const json &row : rows)
            if (std::fabs(Number(row, "peakNm") - peakNm) <
                std::fabs(Number(*m, "peakNm") - peakNm))
                m = &row;
        // Scaling nm to pm lets the 3 pm tolerance apply: 1550.0012 against 1550.0000 nm is 1.2 pm
        // off.
        near(Number(*m, "peakNm") * 1e3, peakNm * 1e3, 3.0, worstPm);
        near(Number(*m, "offsetPm"), t["offsetPm"], 3.0, worstPm);
        near(Number(*m, "peakLevelDb"), t["peakLevelDb"], 0.05, worstDb);
        near(Number(*m, "insertionLossDb"), t["insertionLossDb"], 0.05, worstDb);
        for (const char *level : {"rippleDb", "notchDepthDb"})
            if (t.contains(level))
                near(Number(*m, level), t[level], 0.05, worstDb);
        for (const char *iso : {"adjacentIsolationDb", "nonAdjacentIsolationDb"})
            if (t.contains(iso))
                near(Number(*m, iso), t[iso], 0.5, worstIso);
        int widths = 0;
        for (const json &w : truth["widths"]) {
            if (w["channel"] != t["channel"])
                continue;
            char key[48];
            std::snprintf(key, sizeof key, "bandwidthNm@%g", w["levelDb"].get<double>());
            if (!m->contains(key))
                continue; // a level kmr does not measure by default (-10 dB)
            SCOPED_TRACE(key);
            // Each edge within 3 pm: the width within 6 pm.
            near(Number(*m, key) * 1e3, w["widthNm"].get<double>() * 1e3, 6.0, worstPm);
            ++widths;
        }
        // At least three width levels per channel must have been compared.
        EXPECT_GE(widths, 3);
    }
    std::printf("[kmr truth] %s: worst %.2f pm, %.4f dB, isolation %.3f dB\n", c.device.c_str(),
                worstPm, worstDb, worstIso);
}

// The name generator makes each instance read
// Devices/KmrTruth.StoredFiguresMatchTheSimulatorsTruth/dwdm, and likewise for demux and notch.
INSTANTIATE_TEST_SUITE_P(Devices, KmrTruth,
                         ::testing::Values(DeviceCase{"dwdm", {}, 8},
                                           DeviceCase{"demux", {"--demux"}, 1},
                                           DeviceCase{"notch", {"--direction", "reflection"}, 1}),
                         [](const auto &info) { return info.param.device; });

} // namespace
