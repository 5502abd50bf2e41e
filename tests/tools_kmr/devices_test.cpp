// kmr ports, info and laser against the simulator: which port carries what, the
// identities it was given, and each laser action reaching the laser as its command.
#include "kmr_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kmrtest;

// The simulator gets a serial number and two port numbers, and `ports` and `info` must report
// exactly these back.
TEST(KmrDevices, PortsAndInfoNameWhatTheSimulatorWasGiven) {
    SimProcess sim({"--serial", "SN-BENCH-7", "--module-port", "3", "--laser-port", "12"});
    const std::string dir = sim.comDir();

    const auto ports = Kmr(dir, {"ports", "--json"});
    ASSERT_EQ(ports.exitCode, 0) << ports.err;
    const nlohmann::json found = nlohmann::json::parse(ports.out);
    // Exactly two ports are expected, with the module first. COM3 must come before COM12, so the
    // listing is not a plain text sort of the names, where "COM12" would come first.
    ASSERT_EQ(found.size(), 2u) << ports.out;
    EXPECT_EQ(found[0]["port"], "COM3");
    EXPECT_EQ(found[0]["device"], "module");
    EXPECT_EQ(found[0]["serial_number"], "SN-BENCH-7");
    EXPECT_EQ(found[1]["port"], "COM12");
    EXPECT_EQ(found[1]["device"], "laser");

    // Without --module, info takes the module discovery finds.
    const auto info = Kmr(dir, {"info", "--laser", "COM12", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const nlohmann::json doc = nlohmann::json::parse(info.out);
    EXPECT_EQ(doc["module_port"], "COM3");
    EXPECT_EQ(doc["module"]["serial_number"], "SN-BENCH-7");
    EXPECT_EQ(doc["module"]["model"], "KMR-100");
    EXPECT_EQ(doc["library_version"], "10.03.0C");
    // The test never sets the laser's part number, so `info` only has to agree with what `ports`
    // reported for the same port.
    EXPECT_EQ(doc["laser"]["part_number"], found[1]["part_number"]);

    // An empty COM folder with no simulator behind it: `info` must fail with exit 2 and say that
    // no module was found.
    const auto none = Kmr(TempComDir().path(), {"info"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no module found"), std::string::npos) << none.err;
}

TEST(KmrDevices, EachLaserActionReachesTheLaser) {
    SimProcess sim({"--trace"});
    const std::string dir = sim.comDir();
    const struct {
        std::vector<std::string> action;
        const char *command; // the frame's word on the laser's line
    } cases[] = {
        {{"on"}, "LSON"},
        {{"sweep", "--start", "1530", "--stop", "1560", "--speed", "50"}, "SWST"},
        {{"stop"}, "SWSP"},
        {{"wavelength", "1550.125"}, "GOWL"},
        {{"off"}, "LSOF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> args{"laser", "--laser", "COM7"};
        args.insert(args.end(), c.action.begin(), c.action.end());
        // Only output printed after this offset is searched, so a frame left by an earlier case
        // cannot satisfy a later one.
        const size_t before = sim.output().size();
        const auto r = Kmr(dir, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string word;
        // Builds the command as spaced hex bytes, the way the trace prints them. For example,
        // "LSON" becomes " 4C 53 4F 4E", one " XY" per character from its high and low nibble.
        for (char ch : std::string(c.command))
            word += " " + std::string(1, "0123456789ABCDEF"[(ch >> 4) & 0xF]) +
                    "0123456789ABCDEF"[ch & 0xF];
        EXPECT_NE(sim.output().find("rx laser AA" + word, before), std::string::npos)
            << sim.output().substr(before);
    }
    // The cases end with `off`, so the laser must now report its emission as off.
    const auto info = Kmr(dir, {"laser", "--laser", "COM7", "info", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(nlohmann::json::parse(info.out)["laser"]["on"], false);
}

} // namespace
