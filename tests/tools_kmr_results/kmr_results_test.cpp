// kmr as an operator uses it: a measurement of kmrsim's dwdm device judged against a limits
// file and stored, then listed, shown, exported and summarised, on a SQLite file and on a
// PostgreSQL server; limits files with mistakes are refused before any sweep.
#include "child_process.h"
#include "postgres_cluster.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using nlohmann::json;

// Limits the dwdm device is expected to pass. The tighter file written in the test lowers only the
// insertionLossDb maximum, to 1.5.
const char *kLimits = R"({"product": "DWDM-8", "channelCount": 8, "limits": [
  {"quantity": "insertionLossDb", "max": 2.0},
  {"quantity": "bandwidthNm", "levelDb": -0.5, "min": 0.2},
  {"quantity": "rippleDb", "max": 0.5},
  {"quantity": "offsetPm", "min": -20, "max": 20}]})";

// One cluster serves the whole test program and is made on the first call. The sqlite run never
// calls this, so no server starts unless the postgresql case runs.
kmrtest::PostgresCluster &Cluster() {
    static std::unique_ptr<kmrtest::PostgresCluster> cluster;
    if (!cluster)
        cluster = std::make_unique<kmrtest::PostgresCluster>();
    return *cluster;
}

class KmrResults : public ::testing::TestWithParam<std::string> {
protected:
    // Each test gets a fresh simulator without a laser and a work folder inside its COM folder.
    // For sqlite the database is a file in that folder; for postgresql, whatever createDatabase
    // returns is passed to --db.
    void SetUp() override {
        sim = std::make_unique<kmrtest::SimProcess>(
            std::vector<std::string>{"--no-laser", "--device", "dwdm"});
        folder = sim->comDir() + "/work";
        std::filesystem::create_directory(folder);
        db = GetParam() == "sqlite" ? folder + "/results.db" : Cluster().createDatabase();
        Write("limits.json", kLimits);
    }
    void Write(const std::string &name, const std::string &text) {
        std::ofstream(folder + "/" + name) << text;
    }
    // Unlike the fixture's Kmr, this also sets XDG_DATA_HOME inside the work folder, so any path
    // kmr takes from that variable stays in the per-test folder.
    kmrtest::CommandResult Kmr(std::vector<std::string> args) {
        std::vector<std::string> argv{KMR_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        return kmrtest::RunCommand(
            argv, {"KMR_COM_DIR=" + sim->comDir(), "XDG_DATA_HOME=" + folder + "/data"},
            std::chrono::seconds(60));
    }
    // The operator name holds a non-ASCII letter, double quotes and a semicolon, and `list` must
    // return it unchanged.
    kmrtest::CommandResult Measure(const std::string &dut, const std::string &limits) {
        return Kmr({"measure", "--module", "COM6", "--points", "20001", "--dut", dut, "--operator",
                    "Zoë \"QA\"; night", "--limits", folder + "/" + limits, "--db", db});
    }
    std::unique_ptr<kmrtest::SimProcess> sim;
    std::string folder, db;
};

TEST_P(KmrResults, MeasuredJudgedStoredListedShownExportedSummarised) {
    // The DUT name contains single quotes and a space. It must come back verbatim from `list` and
    // appear as is in the CSV export's header line.
    const std::string dut = "DMX-0042 'rev B'";
    const auto first = Measure(dut, "limits.json");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("verdict PASS"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("stored "), std::string::npos) << first.out;

    Write("tight.json", R"({"product": "DWDM-8", "limits": [
        {"quantity": "insertionLossDb", "max": 1.5}]})");
    const auto second = Measure(dut, "tight.json");
    // A FAIL verdict still exits with 0, and the output names the quantity that failed.
    ASSERT_EQ(second.exitCode, 0) << "a failing DUT is a result, not an error: " << second.err;
    EXPECT_NE(second.out.find("verdict FAIL"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("insertionLossDb = "), std::string::npos) << second.out;

    const auto list = Kmr({"results", "list", "--db", db, "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const json rows = json::parse(list.out);
    // Rows come back in measuring order: first the PASS from limits.json, then the FAIL from
    // tight.json, whose id is kept for show and export.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["dut"], dut);
    EXPECT_EQ(rows[0]["operator"], "Zoë \"QA\"; night");
    EXPECT_EQ(rows[0]["verdict"], "PASS");
    EXPECT_EQ(rows[1]["verdict"], "FAIL");
    const std::string id = rows[1]["id"];

    // The lower-case `--verdict fail` filter must select only the one failing row, the same id as
    // above.
    const auto failed = Kmr({"results", "list", "--db", db, "--verdict", "fail", "--json"});
    ASSERT_EQ(failed.exitCode, 0) << failed.err;
    ASSERT_EQ(json::parse(failed.out).size(), 1u);
    EXPECT_EQ(json::parse(failed.out)[0]["id"], id);

    const auto show = Kmr({"results", "show", id, "--db", db, "--json"});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const json record = json::parse(show.out);
    EXPECT_EQ(record["points"], 20001);
    EXPECT_EQ(record["wavelengthNm"].size(), 20001u);
    ASSERT_EQ(record["channels"].size(), 8u);
    int failing = 0;
    for (const json &c : record["channels"]) {
        EXPECT_TRUE(c["centreNm"].is_number());
        // The comparison yields a bool, which adds 0 or 1. With insertionLossDb capped at 1.5,
        // exactly four of the eight channels must fail.
        failing += c["verdict"] == "FAIL";
    }
    EXPECT_EQ(failing, 4) << "the four channels with more than 1.5 dB loss";
    EXPECT_EQ(record["limits"]["product"], "DWDM-8");

    // The same record is exported under both file names. Only a size above 500 bytes is checked
    // for each file.
    for (const std::string name : {"r.csv", "r.json"}) {
        const auto out = Kmr({"results", "export", id, "--db", db, "--out", folder + "/" + name});
        ASSERT_EQ(out.exitCode, 0) << out.err;
        EXPECT_TRUE(std::filesystem::file_size(folder + "/" + name) > 500) << name;
    }
    std::ifstream csv(folder + "/r.csv");
    std::stringstream text;
    text << csv.rdbuf();
    EXPECT_NE(text.str().find("# dut,DMX-0042 'rev B'"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\n8,"), std::string::npos);

    // Statistics over the DUT's two measurements: 1 passed out of 2 gives a yieldPercent of 50.0.
    const auto stats = Kmr({"results", "stats", "--dut", dut, "--db", db, "--json"});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    const json s = json::parse(stats.out);
    EXPECT_EQ(s["measurements"], 2);
    EXPECT_EQ(s["passed"], 1);
    EXPECT_EQ(s["yieldPercent"], 50.0);
    EXPECT_FALSE(s["figures"].empty());

    // A well-formed id under which the test stored nothing must give exit 1 and "no measurement".
    const auto missing =
        Kmr({"results", "show", "00000000-0000-4000-8000-000000000000", "--db", db});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no measurement"), std::string::npos) << missing.err;
}

// The name generator returns the parameter itself, so the two runs are named sqlite and
// postgresql.
INSTANTIATE_TEST_SUITE_P(Backends, KmrResults, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

// Refused before any sweep, with the culprit named, and nothing stored.
TEST(KmrLimits, MistakesAreRefusedBeforeMeasuring) {
    // This test has no work folder: bad.json and the database path sit directly in the COM folder.
    kmrtest::SimProcess sim({"--no-laser", "--device", "dwdm"});
    const std::string folder = sim.comDir();
    struct Case {
        std::string name, file, mentions;
    } cases[] = {
        {"typo in a key", R"({"product": "X", "limits": [{"quantity": "rippleDb", "mx": 1}]})",
         "'mx'"},
        {"wrong type", R"({"product": "X", "limits": [{"quantity": "rippleDb", "max": "1"}]})",
         "expected a number"},
        {"unknown quantity", R"({"product": "X", "limits": [{"quantity": "loss", "max": 1}]})",
         "unknown quantity 'loss'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same bad.json before running.
        std::ofstream(folder + "/bad.json") << c.file;
        const auto r = kmrtest::RunCommand({KMR_BIN, "measure", "--module", "COM6", "--dut", "D",
                                            "--operator", "O", "--limits", folder + "/bad.json",
                                            "--db", folder + "/results.db"},
                                           {"KMR_COM_DIR=" + folder}, std::chrono::seconds(30));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "nothing measured";
        // results.db must not exist after any case, which shows the limits were refused before a
        // database file was made.
        EXPECT_FALSE(std::filesystem::exists(folder + "/results.db"));
    }
    // Without --operator, the command fails with exit 1 and names the option, even though no
    // limits file or database is given.
    const auto noOperator =
        kmrtest::RunCommand({KMR_BIN, "measure", "--module", "COM6", "--dut", "D"},
                            {"KMR_COM_DIR=" + folder}, std::chrono::seconds(30));
    EXPECT_EQ(noOperator.exitCode, 1);
    EXPECT_NE(noOperator.err.find("--operator"), std::string::npos) << noOperator.err;
}

} // namespace
