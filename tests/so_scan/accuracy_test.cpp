// Accuracy against the simulator's truth: the -3 dB edges and flat-top levels of the dwdm
// device's pass bands, measured through the whole chain (sweep, clock, calibration).
#include "scan_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace scantest {
namespace {

struct Band {
    double leftNm;
    double rightNm;
    double centreNm;
    double levelDb;
};

// Finds `"key": ` in the line and parses the number after it. The offset key.size() + 4 skips the
// two quotes, the colon and the space. A missing key gives NaN, which fails every EXPECT_NEAR it
// reaches.
double NumberAfter(const std::string &line, const std::string &key) {
    const auto at = line.find("\"" + key + "\": ");
    return at == std::string::npos ? NAN : std::stod(line.substr(at + key.size() + 4));
}

// Each band has to sit on a single line, because only lines holding "leftNm" are read. A missing
// file reads as no bands, and the size assertion in the test catches that.
std::vector<Band> ReadTruth(const std::string &path) {
    std::ifstream in(path);
    std::vector<Band> bands;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"leftNm\"") == std::string::npos)
            continue;
        bands.push_back({NumberAfter(line, "leftNm"), NumberAfter(line, "rightNm"),
                         NumberAfter(line, "centreNm"), NumberAfter(line, "levelDb")});
    }
    return bands;
}

// Where the spectrum crosses level between samples a and b (linear in both).
double Crossing(const std::vector<float> &wl, const std::vector<float> &v, size_t a, size_t b,
                double level) {
    // t is the fraction of the way from a to b at which level is met. For example, v[a] = -2, v[b]
    // = -4 and level = -3 give t = 0.5. The callers pass one sample above level and one not above
    // it, so v[a] and v[b] differ.
    const double t = (level - v[a]) / (v[b] - v[a]);
    // The scan axis is in pm (1520 nm reads as 1520000), so the result is divided by 1000 to give
    // nm.
    return (wl[a] + t * (wl[b] - wl[a])) / 1000.0;
}

// (model, clock kind, noise on)
class Accuracy : public ScanSession,
                 public ::testing::WithParamInterface<std::tuple<int, int, bool>> {};

TEST_P(Accuracy, DwdmEdgesAndLevelsMatchTheTruth) {
    const auto [model, kind, noise] = GetParam();
    // The tolerances widen when the simulator adds noise.
    const double edgeToleranceNm = noise ? 0.003 : 0.001;
    const double levelToleranceDb = noise ? 0.05 : 0.02;
    const int handle =
        Connect({"--model", std::to_string(model), "--clock-kind", std::to_string(kind), "--device",
                 "dwdm", "--sweep-start", "1545", "--sweep-stop", "1565", "--sweep-speed", "20",
                 "--noise", noise ? "on" : "off"});
    const std::vector<Band> truth = ReadTruth(sim->comDir() + "/kmrsim-truth.json");
    // The dwdm device is held to eight pass bands.
    ASSERT_EQ(truth.size(), 8u);

    constexpr int kPoints = 20001;
    // 20001 points over 20 nm gives samples 1 pm apart, which is finer than the tighter 1 pm edge
    // tolerance.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1545, 1565, 20, 1, kPoints, 0, 0), 1);
    ASSERT_EQ(WaitForScan(handle), 1);
    std::vector<float> wl(kPoints), v(kPoints);
    ASSERT_EQ(Lumavo_Get_ScanData(handle, wl.data(), v.data(), kPoints, 0), 1);

    double worstEdgePm = 0, worstLevelDb = 0;
    for (const Band &band : truth) {
        SCOPED_TRACE(band.centreNm);
        size_t centre = 0;
        // centre becomes the first sample at or past the band's centre, or the last sample if none
        // is.
        while (centre + 1 < wl.size() && wl[centre] / 1000.0 < band.centreNm)
            ++centre;
        const double level = v[centre];
        EXPECT_NEAR(level, band.levelDb, levelToleranceDb);
        worstLevelDb = std::max(worstLevelDb, std::fabs(level - band.levelDb));
        // The -3 dB points are taken relative to the level measured at the centre, not to the
        // truth's level.
        const double half = level - 3.0;
        size_t left = centre, right = centre;
        // Both walks stop on the last sample still above half, so the crossing lies between that
        // sample and its outer neighbour.
        while (left > 0 && v[left - 1] > half)
            --left;
        while (right + 1 < v.size() && v[right + 1] > half)
            ++right;
        // A band cut off by either end of the scan has no crossing to interpolate, so the test
        // stops there.
        ASSERT_GT(left, 0u);
        ASSERT_LT(right + 1, v.size());
        const double leftNm = Crossing(wl, v, left - 1, left, half);
        const double rightNm = Crossing(wl, v, right, right + 1, half);
        EXPECT_NEAR(leftNm, band.leftNm, edgeToleranceNm);
        EXPECT_NEAR(rightNm, band.rightNm, edgeToleranceNm);
        worstEdgePm = std::max({worstEdgePm, 1000 * std::fabs(leftNm - band.leftNm),
                                1000 * std::fabs(rightNm - band.rightNm)});
    }
    // The worst deviations go into the XML report as properties and are also printed.
    RecordProperty("worst_edge_pm", std::to_string(worstEdgePm));
    RecordProperty("worst_level_db", std::to_string(worstLevelDb));
    std::printf("worst edge %.3f pm, worst level %.4f dB\n", worstEdgePm, worstLevelDb);
}

// 2 models × 3 clock kinds × noise on/off gives 12 cases, named for example Model1Kind2Noise.
INSTANTIATE_TEST_SUITE_P(Scan, Accuracy,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Range(0, 3),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return "Model" + std::to_string(std::get<0>(info.param)) + "Kind" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Noise" : "Quiet");
                         });

} // namespace
} // namespace scantest
