// What kmr refuses: one line on stderr naming the problem, the documented exit code,
// nothing on stdout, no output file, and an existing output file left as it was.
#include "kmr_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kmrtest;

TEST(KmrRefusals, BadArgumentsAndMissingPorts) {
    SimProcess sim({"--device", "thru"});
    const std::string dir = sim.comDir();
    const std::string out = dir + "/out.csv";
    std::ofstream(dir + "/not-a-spectrum.csv") << "wavelength_nm,level_db\n1550,abc\n";
    // Its start_nm 1500 differs from the --start 1545 of the case that uses it, and the error must
    // name that header value.
    std::ofstream(dir + "/other-sweep.csv") << "# start_nm: 1500\n# stop_nm: 1560\n"
                                               "# points: 20001\n1500,-1\n1560,-1\n";
    const std::vector<std::string> ok{"measure", "--module", "COM6", "--laser", "COM7"};
    // Appends the extra options after the valid module and laser ports and always ends with --out
    // out, so every case aims at the same file.
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = ok;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--out", out});
        return args;
    };
    // The expected codes split the cases. Exit 1 covers options, paths and files, and COM99; exit
    // 2 covers COM9 and COM12, named ports where no matching device answers.
    const struct {
        const char *what;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"no command", {}, 1, "subcommand"},
        {"unknown command", {"frobnicate"}, 1, "frobnicate"},
        {"unknown option", with({"--bogus"}), 1, "--bogus"},
        {"start above stop", with({"--start", "1570", "--stop", "1520"}), 1,
         "--start must lie below --stop"},
        {"start equals stop", with({"--start", "1550", "--stop", "1550"}), 1,
         "--start must lie below --stop"},
        {"zero points", with({"--points", "0"}), 1, "--points"},
        {"too many points", with({"--points", "20002"}), 1, "--points"},
        {"channel 3", with({"--channel", "3"}), 1, "--channel"},
        {"laser and no laser", with({"--no-laser"}), 1, "--no-laser"},
        {"not a port", {"measure", "--module", "COM99", "--out", out}, 1, "COM99"},
        {"module port missing", {"measure", "--out", out}, 1, "--module"},
        {"no such port", {"measure", "--module", "COM9", "--no-laser", "--out", out}, 2, "COM9"},
        {"laser port that does not exist",
         {"measure", "--module", "COM6", "--laser", "COM12", "--out", out},
         2,
         "COM12"},
        {"unwritable output",
         {"measure", "--module", "COM6", "--out", dir + "/no/such/dir/x.csv"},
         1,
         "cannot write " + std::string(dir) + "/no/such/dir/x.csv"},
        {"output is a folder", {"measure", "--module", "COM6", "--out", dir}, 1, "is a folder"},
        {"background missing", with({"--background", dir + "/missing.csv"}), 1, "missing.csv"},
        {"background not a spectrum", with({"--background", dir + "/not-a-spectrum.csv"}), 1,
         "line 2"},
        {"background of another sweep",
         with({"--start", "1545", "--stop", "1560", "--background", dir + "/other-sweep.csv"}), 1,
         "start_nm 1500"},
        {"background outside device mode",
         with({"--mode", "power", "--take-background", dir + "/bg.csv"}), 1, "device mode"},
        {"analyze a missing file", {"analyze", dir + "/missing.csv"}, 1, "missing.csv"},
        {"analyze not a spectrum", {"analyze", dir + "/not-a-spectrum.csv"}, 1, "line 2"},
        {"laser wavelength without a number",
         {"laser", "--laser", "COM7", "wavelength"},
         1,
         "wavelength"},
        {"laser on a port without a laser", {"laser", "--laser", "COM9", "info"}, 2, "COM9"},
    };
    // Every case must leave stdout empty, write exactly one line to stderr and create no file at
    // `out`. Because `out` never exists beforehand, any case that wrote it would also break every
    // later case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = Kmr(dir, c.args, std::chrono::seconds(30));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Nothing but what the test and the simulator made: no temporary file left behind.
    for (const std::string &name : FilesIn(dir))
        EXPECT_EQ(name.find(".kmr-"), std::string::npos) << name;
}

TEST(KmrRefusals, AFailedMeasurementLeavesAnExistingFileAlone) {
    // The simulator is started with an injected fault, so the measurement must fail with exit 3,
    // print one error line and leave the earlier file byte for byte as it was.
    SimProcess sim({"--device", "thru", "--fault", "trig4"});
    const std::string dir = sim.comDir();
    const std::string out = dir + "/kept.csv";
    std::ofstream(out) << "an earlier measurement\n";
    const auto r = Kmr(dir, {"measure", "--module", "COM6", "--laser", "COM7", "--start", "1545",
                             "--stop", "1560", "--speed", "15", "--out", out});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    EXPECT_EQ(ReadText(out), "an earlier measurement\n");
}

} // namespace
