// The work flow of a bench: a background through thru, the simulator switched to the dwdm
// filter, the filter measured with the background removed. Every channel agrees with the
// simulator's truth, read back from the CSV (kmr analyze) and from --json alike.
#include "kmr_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kmrtest;

const std::vector<std::string> kSweep{"--module",  "COM6",   "--laser",  "COM7",    "--start",
                                      "1545",      "--stop", "1560",     "--speed", "15",
                                      "--average", "4",      "--points", "20001"};

std::vector<std::string> Measure(std::vector<std::string> extra) {
    std::vector<std::string> args{"measure"};
    args.insert(args.end(), kSweep.begin(), kSweep.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(KmrMeasure, DwdmWithTheBackgroundOfAThruRemovedMatchesTheTruth) {
    SimProcess sim({"--device", "thru"});
    const std::string dir = sim.comDir();
    const std::string bg = dir + "/thru.csv", csv = dir + "/dwdm.csv", json = dir + "/dwdm.json";

    const auto taken = Kmr(dir, Measure({"--take-background", bg}));
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.err, ""); // not a terminal: no progress bar, no messages
    const std::string bgText = ReadText(bg);
    EXPECT_NE(bgText.find("# unit: dBm\n"), std::string::npos);

    const auto switched = KmrsimCtl(dir, {"device", "dwdm"});
    ASSERT_EQ(switched.exitCode, 0) << switched.err;
    const nlohmann::json truth = nlohmann::json::parse(ReadText(dir + "/kmrsim-truth.json"));
    ASSERT_EQ(truth["device"], "dwdm");

    const auto measured = Kmr(dir, Measure({"--background", bg, "--out", csv, "--json"}));
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    EXPECT_EQ(measured.err, "");
    const nlohmann::json result = nlohmann::json::parse(measured.out);
    EXPECT_EQ(result["status"]["ok"], true);
    {
        SCOPED_TRACE("--json");
        ExpectChannelsMatchTruth(result["channels"], truth);
    }

    // The CSV: every setting, the identities, the times and the version, then the rows.
    const std::string text = ReadText(csv);
    for (const char *line :
         {"# mode: device\n", "# start_nm: 1545\n", "# stop_nm: 1560\n", "# speed_nm_s: 15\n",
          "# points: 20001\n", "# average: 4\n", "# channel: 1\n", "# direction: transmission\n",
          "# level_db: 3\n", "# unit: dB\n", "# module_port: COM6\n", "# laser_port: COM7\n",
          "# module_serial_number: SIM", "# laser_part_number: ", "# library_version: 10.03.0C\n",
          "# started_utc: 20", "# finished_utc: 20", "\nwavelength_nm,level_db\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("# background: remove " + bg + "\n"), std::string::npos);
    const size_t rows = LineCount(text.substr(text.find("wavelength_nm,level_db\n")));
    EXPECT_EQ(rows, 20001u + 1u);

    const auto analysed = Kmr(dir, {"analyze", csv, "--json"});
    ASSERT_EQ(analysed.exitCode, 0) << analysed.err;
    const nlohmann::json fromCsv = nlohmann::json::parse(analysed.out);
    {
        SCOPED_TRACE("kmr analyze of the CSV");
        ExpectChannelsMatchTruth(fromCsv["channels"], truth);
    }
    // One core and exact files: the saved spectrum analyses to the very same rows.
    EXPECT_EQ(fromCsv["channels"], result["channels"]);

    // The same measurement as a JSON file, read back by analyze as well.
    const auto asJson = Kmr(dir, Measure({"--background", bg, "--out", json}));
    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    EXPECT_NE(asJson.out.find("centre_nm"), std::string::npos) << asJson.out; // the table
    const auto analysedJson = Kmr(dir, {"analyze", json, "--json"});
    ASSERT_EQ(analysedJson.exitCode, 0) << analysedJson.err;
    ExpectChannelsMatchTruth(nlohmann::json::parse(analysedJson.out)["channels"], truth);
}

} // namespace
