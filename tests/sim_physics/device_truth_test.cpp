// The devices under test against their own truth: the truth's edges are where the analytic
// shape is 3 dB below its top, and the JSON carries the same numbers.
#include "physics/device_model.h"
#include "physics/laser_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace kmrsim;

// For each band, both truth edges must sit exactly 3 dB below the band level, and the centre
// exactly at it. The centre is turned from THz into nm through kLightNmTHz.
TEST(DeviceTruth, DwdmBandsMatchTheirTruth) {
    const DeviceModel d = DeviceModel::fromName("dwdm");
    const auto truth = d.truth();
    ASSERT_GE(truth.size(), 4u);
    for (size_t i = 0; i < truth.size(); ++i) {
        const ChannelTruth &t = truth[i];
        EXPECT_NEAR(d.transmissionDb(t.leftNm), t.levelDb - 3.0, 1e-9);
        EXPECT_NEAR(d.transmissionDb(t.rightNm), t.levelDb - 3.0, 1e-9);
        // Flat top: the band's centre frequency and a point a tenth of the width off it.
        const double centreNm = kLightNmTHz / d.bands()[i].centreTHz;
        EXPECT_NEAR(d.transmissionDb(centreNm), t.levelDb, 1e-12);
        EXPECT_NEAR(d.transmissionDb(centreNm + 0.05 * t.bandwidthNm), t.levelDb, 0.001);
        // Inside the band it is above the -3 dB level, just outside below it.
        EXPECT_GT(d.transmissionDb(t.leftNm + 0.001), t.levelDb - 3.0);
        EXPECT_LT(d.transmissionDb(t.rightNm + 0.001), t.levelDb - 3.0);
        EXPECT_GT(t.bandwidthNm, 0.4);
        EXPECT_LT(t.bandwidthNm, 0.6);
        EXPECT_LE(t.levelDb, -1.0);
        EXPECT_GE(t.levelDb, -2.0);
        // On the 100 GHz grid.
        const double onGrid = d.bands()[i].centreTHz * 10.0;
        EXPECT_NEAR(onGrid, std::round(onGrid), 1e-9);
    }
    EXPECT_GT(d.isolationDb(), 30.0);
}

// The notch bottoms out 20 dB below its level at the centre and is back on the level 5 nm away.
// thru has no truth and 0 dB everywhere, and an unknown name throws.
TEST(DeviceTruth, NotchAndThru) {
    const DeviceModel n = DeviceModel::fromName("notch");
    const auto t = n.truth();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(n.transmissionDb(t[0].centreNm), t[0].extremeDb, 1e-12);
    EXPECT_NEAR(t[0].levelDb - t[0].extremeDb, 20.0, 1e-9);
    EXPECT_NEAR(n.transmissionDb(t[0].leftNm), t[0].levelDb - 3.0, 1e-9);
    EXPECT_NEAR(n.transmissionDb(t[0].rightNm), t[0].levelDb - 3.0, 1e-9);
    EXPECT_NEAR(n.transmissionDb(t[0].centreNm + 5.0), t[0].levelDb, 1e-9);
    EXPECT_NEAR(t[0].bandwidthNm, 0.2, 1e-12);

    const DeviceModel thru = DeviceModel::fromName("thru");
    EXPECT_TRUE(thru.truth().empty());
    EXPECT_EQ(thru.transmissionDb(1550.0), 0.0);
    EXPECT_THROW(DeviceModel::fromName("mirror"), std::invalid_argument);
}

TEST(DeviceTruth, JsonFileCarriesTheTruth) {
    const DeviceModel d = DeviceModel::fromName("dwdm");
    // The process id in the name keeps parallel runs from sharing one file. The file is removed
    // before any check, so a failed ASSERT cannot leave it behind.
    const std::string path = "/tmp/kmrsim-truth-test-" + std::to_string(getpid()) + ".json";
    const LaserSpectrum laser;
    writeTruthFile(d, path, &laser);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::remove(path.c_str());
    const std::string json = ss.str();
    EXPECT_NE(json.find("\"device\": \"dwdm\""), std::string::npos);
    size_t at = 0;
    for (const ChannelTruth &t : d.truth()) {
        // Each search starts from the last match, so the bands must appear in truth order. 10 and
        // 15 are the lengths of the key texts, so stod reads the number that follows.
        at = json.find("\"leftNm\": ", at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::stod(json.substr(at + 10)), t.leftNm, 1e-6);
        at = json.find("\"bandwidthNm\": ", at);
        EXPECT_NEAR(std::stod(json.substr(at + 15)), t.bandwidthNm, 1e-6);
    }
    // The laser spectrum is written as pairs of wavelength and power; the value after "[1550, "
    // must be the power at 1550 nm.
    at = json.find("[1550, ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(json.substr(at + 7)), laser.powerDbm(1550.0), 1e-5);
    // Called without a laser this time; an unwritable path throws runtime_error.
    EXPECT_THROW(writeTruthFile(d, "/nonexistent-dir/x.json"), std::runtime_error);
}
