// The power meter and the laser's own spectrum, read through a thru connection, agree
// with the simulated laser's power (its truth, at whole nanometres).
#include "kmr_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace kmrtest;

// Reads the simulator's truth file, whose laser powerDbmAtNm entries are [nanometre, dBm] pairs,
// into a map keyed by whole nanometres. If a wavelength is not listed, `truth.at` throws in the
// test.
std::map<int, double> LaserTruth(const std::string &comDir) {
    std::map<int, double> power;
    const auto truth = nlohmann::json::parse(ReadText(comDir + "/kmrsim-truth.json"));
    for (const auto &p : truth["laser"]["powerDbmAtNm"])
        power[p[0].get<int>()] = p[1].get<double>();
    return power;
}

TEST(KmrModes, PowerMeterAndLaserSpectrumReadTheLasersPower) {
    SimProcess sim({"--device", "thru"});
    const std::string dir = sim.comDir();
    const std::map<int, double> truth = LaserTruth(dir);
    const std::vector<std::string> ports{"--module", "COM6", "--laser", "COM7"};

    for (int nm : {1530, 1550, 1565}) {
        SCOPED_TRACE(nm);
        std::vector<std::string> args{"measure", "--mode", "power", "--wavelength",
                                      std::to_string(nm)};
        args.insert(args.end(), ports.begin(), ports.end());
        const auto plain = Kmr(dir, args);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        // `rfind` at position 0 tests only for the prefix. `substr(10)` then skips the 10
        // characters of "power_dbm " and leaves the number.
        ASSERT_EQ(plain.out.rfind("power_dbm ", 0), 0u) << plain.out;
        EXPECT_NEAR(std::stod(plain.out.substr(10)), truth.at(nm), 0.05);
        args.push_back("--json");
        const auto json = Kmr(dir, args);
        ASSERT_EQ(json.exitCode, 0) << json.err;
        // The same reading taken with --json must land within the same 0.05 dB of the truth.
        EXPECT_NEAR(nlohmann::json::parse(json.out)["power_dbm"].get<double>(), truth.at(nm), 0.05);
    }

    std::vector<std::string> args{"measure", "--mode", "laser",   "--start", "1530",
                                  "--stop",  "1570",   "--speed", "40",      "--json"};
    args.insert(args.end(), ports.begin(), ports.end());
    const auto r = Kmr(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["spectrum"]["unit"], "dBm");
    const auto &nm = doc["spectrum"]["wavelength_nm"];
    const auto &dbm = doc["spectrum"]["level_db"];
    ASSERT_GT(nm.size(), 1000u);
    for (int at : {1535, 1550, 1565}) {
        SCOPED_TRACE(at);
        // lower_bound needs the wavelengths in rising order and returns the first point at or
        // above the target. That point must lie within 0.01 nm of it; for example, 1550.004 passes
        // for 1550.
        const auto i = static_cast<size_t>(
            std::lower_bound(nm.begin(), nm.end(), static_cast<double>(at)) - nm.begin());
        ASSERT_LT(i, nm.size());
        EXPECT_NEAR(nm[i].get<double>(), at, 0.01);
        EXPECT_NEAR(dbm[i].get<double>(), truth.at(at), 0.05);
    }
}

} // namespace
