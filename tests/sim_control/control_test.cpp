// `kmrsim ctl` switches the device under test of a running simulator: a background taken
// through thru, then the device measured, without a restart; the truth file follows.
#include "child_process.h"
#include "lumavo.h"
#include "scan_wait.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs kmrsim ctl against the simulator in the given com folder, with a 10 s limit, and returns
// its exit code and output.
kmrtest::CommandResult Ctl(const std::string &comDir, std::vector<std::string> words) {
    std::vector<std::string> argv{KMRSIM_BIN, "ctl", "--com-dir", comDir};
    argv.insert(argv.end(), words.begin(), words.end());
    return kmrtest::RunCommand(argv, {}, 10s);
}

nlohmann::json Truth(const std::string &comDir) {
    // The truth file lives in the com folder; parse throws when it is missing or malformed.
    std::ifstream f(comDir + "/kmrsim-truth.json");
    return nlohmann::json::parse(f);
}

struct Spectrum {
    std::vector<float> pm, db;
    // Linear interpolation at nm.
    double at(double nm) const {
        const double x = nm * 1000.0;
        const auto it = std::lower_bound(pm.begin(), pm.end(), static_cast<float>(x));
        // A point at or below the first sample, or above the last, has no bracketing pair, so NAN
        // is returned and any comparison with it fails.
        if (it == pm.begin() || it == pm.end())
            return NAN;
        const size_t i = static_cast<size_t>(it - pm.begin());
        // For example, samples at 1550000 and 1550005 pm give t = 0.4 at 1550.002 nm.
        const double t = (x - pm[i - 1]) / (pm[i] - pm[i - 1]);
        return db[i - 1] + t * (db[i] - db[i - 1]);
    }
};

class SimControl : public ::testing::Test {
protected:
    void SetUp() override {
        // The test expects port 5 to open as handle 1001 and the connection call to return 1
        // before any scan.
        Lumavo_Initialize_Lib(0);
        handle_ = Lumavo_Initialize_Port(5);
        ASSERT_EQ(handle_, 1001);
        ASSERT_EQ(Lumavo_Initialize_Connection(handle_), 1);
    }
    void TearDown() override { Lumavo_Release_All(); }

    Spectrum Scan() {
        constexpr int kPoints = 10001;
        Spectrum s{std::vector<float>(kPoints), std::vector<float>(kPoints)};
        // 1520 to 1570 nm with 10001 points gives one sample every 5 pm.
        EXPECT_EQ(Lumavo_Start_Scan(handle_, 1520, 1570, 100, 1, kPoints, 0, 0), 1);
        EXPECT_EQ(kmrtest::WaitForScan(handle_), 1);
        EXPECT_EQ(Lumavo_Get_ScanData(handle_, s.pm.data(), s.db.data(), kPoints, 0), 1);
        return s;
    }

    // As a member, the simulator is running before SetUp opens the port, and it simulates no
    // laser.
    kmrtest::SimProcess sim_{{"--no-laser"}};
    int handle_ = -1;
};

TEST_F(SimControl, BackgroundThroughThruThenTheDeviceWithoutARestart) {
    ASSERT_EQ(Truth(sim_.comDir())["device"], "thru");
    const Spectrum background = Scan();

    const auto switched = Ctl(sim_.comDir(), {"device", "dwdm"});
    ASSERT_EQ(switched.exitCode, 0) << switched.err;
    EXPECT_EQ(switched.out, "device dwdm truth " + sim_.comDir() + "/kmrsim-truth.json\n");
    const nlohmann::json truth = Truth(sim_.comDir());
    ASSERT_EQ(truth["device"], "dwdm");
    ASSERT_FALSE(truth["channels"].empty());

    const Spectrum device = Scan();
    double previousRight = 0;
    for (const auto &channel : truth["channels"]) {
        const double centre = channel["centreNm"], level = channel["levelDb"];
        SCOPED_TRACE(centre);
        // A channel's level is its dB difference from the thru background, within 0.1 dB.
        EXPECT_NEAR(device.at(centre) - background.at(centre), level, 0.1);
        // Half-way to the previous channel the device blocks what thru passed.
        if (previousRight > 0) {
            // The midpoint between the previous channel's right edge and this one's left edge must
            // sit at least 20 dB below the channel level.
            const double between = 0.5 * (previousRight + static_cast<double>(channel["leftNm"]));
            EXPECT_LT(device.at(between) - background.at(between), level - 20.0);
        }
        previousRight = channel["rightNm"];
    }

    const auto back = Ctl(sim_.comDir(), {"device", "thru"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(Truth(sim_.comDir())["device"], "thru");
    const Spectrum again = Scan();
    // Back on thru, 1550 nm must show no change from the background.
    EXPECT_NEAR(again.at(1550.0) - background.at(1550.0), 0.0, 0.1);
}

TEST_F(SimControl, RequestsAndTheirAnswers) {
    const std::string dir = sim_.comDir();
    const struct {
        std::vector<std::string> words;
        int exitCode;
        const char *out;     // start of stdout
        const char *message; // part of stderr
    } cases[] = {
        {{"status"}, 0, "module COM6 laser none device thru truth ", ""},
        {{"device", "notch"}, 0, "device notch truth ", ""},
        {{"status"}, 0, "module COM6 laser none device notch", ""},
        // Refused requests change nothing: the device stays notch.
        {{"device", "prism"}, 1, "", "thru, dwdm, notch or demux"},
        {{"device"}, 1, "", "device needs one name"},
        {{"device", "dwdm", "thru"}, 1, "", "device needs one name"},
        {{"laser", "off"}, 1, "", "unknown command 'laser'"},
        {{"--bogus", "status"}, 1, "", "unknown option --bogus"},
        {{}, 1, "", "no command"},
        {{"--module-port", "9", "status"}, 2, "", "no simulator answers"},
        {{"status"}, 0, "module COM6 laser none device notch", ""},
    };
    for (const auto &c : cases) {
        std::string what;
        for (const auto &w : c.words)
            what += w + " ";
        SCOPED_TRACE(what);
        const auto r = Ctl(dir, c.words);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused request prints nothing on stdout and exactly one line on stderr.
        if (c.exitCode != 0) {
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        }
    }
    // All the refused requests left the device at notch.
    EXPECT_EQ(Truth(dir)["device"], "notch");
}

TEST(SimControlAbsent, NoSimulatorInTheFolder) {
    kmrtest::TempComDir dir;
    // An empty com folder has no control socket, so ctl exits with 2.
    const auto r = Ctl(dir.path(), {"status"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no kmrsim control socket"), std::string::npos) << r.err;
}

} // namespace
