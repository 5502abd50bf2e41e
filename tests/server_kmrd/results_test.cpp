// kmrd storing its measurements: the DUT, operator and limits set over SCPI, the record read
// back through the store, and the settings it refuses before anything changes.
#include "kmrd_fixture.h"

#include "postgres_cluster.h"
#include "result_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kmrtest {
namespace {

// Limits for the eight-channel device, insertion loss at most 2 dB and offset within ±20 pm, which
// the measured device passes.
const char *kLimits = R"({"product": "DWDM-8", "channelCount": 8, "limits": [
  {"quantity": "insertionLossDb", "max": 2.0},
  {"quantity": "offsetPm", "min": -20, "max": 20}]})";
// The same product with insertion loss capped at 1.5 dB, which the same device fails.
const char *kTight = R"({"product": "DWDM-8", "limits": [
  {"quantity": "insertionLossDb", "max": 1.5}]})";

// Reinterprets the block's bytes as host floats and drops a trailing partial one; it is used on
// BORD SWAP blocks, whose floats must equal the stored ones.
std::vector<float> Floats(const std::string &block) {
    std::vector<float> v(block.size() / sizeof(float));
    std::memcpy(v.data(), block.data(), v.size() * sizeof(float));
    return v;
}

// Parses comma-separated numbers with strtod. An empty field adds 0 and parsing goes on; text that
// is neither a number nor a comma adds the 0 strtod returned and stops the loop.
std::vector<double> Numbers(const std::string &csv) {
    std::vector<double> v;
    for (const char *p = csv.c_str(); *p;) {
        char *end = nullptr;
        v.push_back(std::strtod(p, &end));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p)
            break;
    }
    return v;
}

// A database server that takes connections and never says a word: the client waits for
// its connect time-out, as with a server that hangs or a link that drops packets.
class SilentServer {
public:
    // Binds a loopback socket to a port the system picks and listens without ever accepting, so
    // connections complete in the kernel's backlog and then hear nothing; getsockname reads the
    // chosen port back. Any failing step throws.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), n) != 0 ||
            ::listen(fd_, 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n))
            throw std::runtime_error("no silent server");
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    // A PostgreSQL URL for that port, so the server's database client connects and then waits.
    std::string url() const {
        return "postgresql://kmrd@127.0.0.1:" + std::to_string(port_) + "/results";
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// One cluster for the whole run, created the first time a PostgreSQL case asks for it and kept
// until the process exits.
PostgresCluster &Cluster() {
    static std::unique_ptr<PostgresCluster> cluster;
    if (!cluster)
        cluster = std::make_unique<PostgresCluster>();
    return *cluster;
}

class ResultsTest : public KmrdTest {
protected:
    // kmrsim's eight-channel device, and kmrd storing into `where`: a server's URL, or a
    // file of this case's folder. Its spool and default store are in the folder too.
    void startStoringStation(const std::string &where = "results.db") {
        // Builds the simulator here rather than through startStation, to get the eight-channel
        // device; its folder also holds the log, the store file and the limits files.
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--no-laser", "--device", "dwdm", "--sweep-start", "1530",
                                     "--sweep-stop", "1565", "--sweep-speed", "100"});
        folder = sim->comDir();
        // A URL is passed on as given; anything else names a file in the folder.
        db = where.rfind("postgresql://", 0) == 0 ? where : folder + "/" + where;
        // Set before the server starts, so the child inherits it and keeps its spool and default
        // store under the folder.
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        std::vector<std::string> args{"--module", "COM6",   "--no-laser", "--db",
                                      db,         "--name", kStation};
        kmrd = std::make_unique<KmrdProcess>(folder + "/kmrd.log", args);
        // The limits files can be written after the server starts, because they are read when a
        // RES:LIM:FILE command names them.
        write("limits.json", kLimits);
        write("tight.json", kTight);
    }
    void write(const std::string &name, const std::string &text) {
        std::ofstream(folder + "/" + name) << text;
    }
    // The queued errors as "code,text" lines.
    static std::vector<std::string> errorTexts(ScpiClient &c) {
        std::vector<std::string> out;
        for (int i = 0; i < 40; ++i) {
            const std::string e = c.query("SYST:ERR?");
            if (std::atoi(e.c_str()) == 0)
                break;
            out.push_back(e);
        }
        return out;
    }
    // Strips the first and last characters, a string reply's quotes; replies shorter than two
    // characters come back unchanged.
    static std::string unquoted(const std::string &reply) {
        return reply.size() >= 2 ? reply.substr(1, reply.size() - 2) : reply;
    }

    static constexpr const char *kStation = "line-3 bench A";
    std::string folder, db;
};

// Runs the storage case once per backend, and each instance is named after its parameter.
class StoredResults : public ResultsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StoredResults, AMeasurementIsStoredOnceWithItsVerdictAndReadsBackAsMeasured) {
    startStoringStation(GetParam() == "sqlite" ? "results.db" : Cluster().createDatabase());
    auto c = client();
    // The DUT holds quotes, a semicolon, a hash and a non-ASCII letter, all of which must pass
    // SCPI parsing and the store unchanged.
    const std::string dut = "DMX-0042 'rev B'; #7 Zoë";
    // Inside a double-quoted SCPI string a doubled quote stands for one, so the operator is stored
    // with single double quotes.
    ASSERT_TRUE(c->send("RES:DUT \"DMX-0042 'rev B'; #7 Zoë\";OPER \"Ann \"\"QA\"\" O'Neil\"\n"));
    ASSERT_TRUE(c->send("RES:LIM:FILE \"" + folder + "/limits.json\";:RES:STAT ON\n"));
    ASSERT_TRUE(c->send("SENS:SWE:POIN 20001\n"));
    // Replies quote the strings again with inner quotes doubled, and give the product named in the
    // limits file.
    EXPECT_EQ(c->query("RES:STAT?;DUT?;OPER?;LIM:PROD?"),
              "1;\"" + std::string("DMX-0042 'rev B'; #7 Zoë") +
                  "\";\"Ann \"\"QA\"\" O'Neil\";"
                  "\"DWDM-8\"");
    // Before anything is stored the last id is an empty string and the verdict NONE.
    EXPECT_EQ(c->query("RES:LAST:ID?;VERD?"), "\"\";NONE") << "nothing stored yet";
    EXPECT_EQ(errors(*c), std::vector<int>{});

    // *OPC? completes only once the record is stored as well, hence the 60 s limit.
    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    EXPECT_EQ(errorTexts(*c), std::vector<std::string>{});
    const std::string id = unquoted(c->query("RES:LAST:ID?"));
    // The record id is 36 characters once the quotes are stripped.
    ASSERT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(c->query("RES:LAST:VERD?"), "PASS");

    // What the client was answered about this measurement.
    ASSERT_TRUE(c->send("FORM REAL,32;BORD SWAP;:TRAC:DATA? LEV\n"));
    const auto levels = c->readBlock();
    ASSERT_TRUE(c->send("TRAC:DATA? WAV\n"));
    const auto wavelengths = c->readBlock();
    ASSERT_TRUE(levels && wavelengths);
    const int count = std::atoi(c->query("CALC:CHAN:COUN?").c_str());
    ASSERT_EQ(count, 8);

    std::string error;
    // Opens the same store directly, with the same file path or URL the server was given.
    auto store = station::store::OpenResultStore(db, error);
    ASSERT_TRUE(store) << error;
    std::vector<station::store::MeasurementSummary> rows;
    ASSERT_TRUE(store->list({}, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u) << "stored once";
    EXPECT_EQ(rows[0].id, id);
    const auto record = store->load(id, error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->station, kStation);
    EXPECT_EQ(record->dut, dut);
    EXPECT_EQ(record->operatorName, "Ann \"QA\" O'Neil");
    EXPECT_EQ(record->mode, "device");
    EXPECT_EQ(record->programVersion.rfind("kmrd ", 0), 0u) << record->programVersion;
    EXPECT_EQ(record->detectorChannel, 1);
    // The stored levels must equal, float for float, what the client received.
    EXPECT_EQ(record->levelsDb, Floats(*levels)) << "the spectrum as TRACe:DATA? gave it";
    EXPECT_EQ(record->wavelengthsNm, Floats(*wavelengths));
    ASSERT_TRUE(record->limits && record->verdict);
    EXPECT_EQ(record->limits->product, "DWDM-8");
    EXPECT_TRUE(record->verdict->pass);
    ASSERT_EQ(record->channels.size(), static_cast<size_t>(count));
    // Channel n over SCPI is compared with element n-1 of the stored channels, so both lists must
    // be in the same order.
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        // centre nm, centre THz, bandwidth nm, level: the window's -3 dB analysis, which
        // must name the same channels as the stored production figures.
        const std::vector<double> row = Numbers(c->query("CALC:CHAN:DATA? " + std::to_string(n)));
        ASSERT_EQ(row.size(), 4u);
        const auto &stored = record->channels[static_cast<size_t>(n - 1)];
        EXPECT_NEAR(stored.centreNm, row[0], 0.002);
        EXPECT_NEAR(stored.centreTHz, row[1], 0.0003);
        EXPECT_NEAR(stored.rightNm - stored.leftNm, row[2], 0.004);
        EXPECT_NEAR(stored.peakLevelDb, row[3], 0.05);
    }
    EXPECT_NE(kmrd->log().find("stored " + id), std::string::npos) << kmrd->log();
    // No spool entry: the backend was reachable, so the record went to it directly.
    EXPECT_EQ(kmrd->log().find("spooled"), std::string::npos) << "the server was there";

    // Tighter limits: the same device fails, and the verdict says so.
    ASSERT_TRUE(c->send("FORM ASC;:RES:LIM:FILE \"" + folder + "/tight.json\"\n"));
    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    EXPECT_EQ(c->query("RES:LAST:VERD?"), "FAIL");
    const std::string failed = unquoted(c->query("RES:LAST:ID?"));
    // The failing measurement is stored as a record of its own, with a new id.
    EXPECT_NE(failed, id);

    // Storing off: measured, not stored, and no older record named as the last one.
    ASSERT_TRUE(c->send("RES:STAT OFF\n"));
    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    // With storing off, the last id and verdict are cleared rather than left naming the earlier
    // record, and the store still holds two rows.
    EXPECT_EQ(c->query("RES:LAST:ID?;VERD?"), "\"\";NONE");
    rows.clear();
    ASSERT_TRUE(store->list({}, rows, error)) << error;
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(errors(*c), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredResults, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

TEST_F(ResultsTest, RefusedSettingsChangeNothing) {
    startStoringStation();
    // Three bad limits files: one cut short, one naming an unknown quantity, one with a misspelt
    // key.
    write("malformed.json", R"({"product": "X", "limits": [)");
    write("unknown.json", R"({"product": "X", "limits": [{"quantity": "loss", "max": 1}]})");
    write("typo.json", R"({"product": "X", "limits": [{"quantity": "rippleDb", "mx": 1}]})");
    auto c = client();
    struct Case {
        const char *what;
        std::string command;
        int code;
        const char *named; // a word the error's text must hold
    };
    // An empty named word matches any text, so those rows check only the code.
    const Case cases[] = {
        {"storing without a DUT", "RES:STAT ON", -221, "DUT"},
        {"a DUT as a number", "RES:DUT 42", -104, ""},
        {"no such limits file", "RES:LIM:FILE \"" + folder + "/none.json\"", -256, "none.json"},
        {"malformed limits", "RES:LIM:FILE \"" + folder + "/malformed.json\"", -224,
         "malformed.json"},
        {"an unknown quantity", "RES:LIM:FILE \"" + folder + "/unknown.json\"", -224, "loss"},
        {"a typo in a key", "RES:LIM:FILE \"" + folder + "/typo.json\"", -224, "mx"},
        {"a grid off the list", "RES:GRID 75", -222, ""},
    };
    // A valid file is set first, so a refused file that replaced it anyway would show in the state
    // query.
    ASSERT_TRUE(c->send("RES:LIM:FILE \"" + folder + "/limits.json\"\n"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(c->send(k.command + "\n"));
        const std::vector<std::string> e = errorTexts(*c);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(std::atoi(e[0].c_str()), k.code) << e[0];
        EXPECT_NE(e[0].find(k.named), std::string::npos) << e[0];
        // After every refusal storing is off, the DUT is empty, the valid file is kept and the
        // grid stays at 100.
        EXPECT_EQ(c->query("RES:STAT?;DUT?;LIM:FILE?;:RES:GRID?"),
                  "0;\"\";\"" + folder + "/limits.json\";100");
    }

    // A DUT alone is not enough; with an operator storing starts, and then neither can go.
    ASSERT_TRUE(c->send("RES:DUT \"D1\";STAT ON\n"));
    EXPECT_EQ(errors(*c), std::vector<int>{-221});
    ASSERT_TRUE(c->send("RES:OPER \"O\";STAT ON\n"));
    EXPECT_EQ(errors(*c), std::vector<int>{});
    ASSERT_TRUE(c->send("RES:DUT \"\"\nRES:OPER \"\"\n"));
    EXPECT_EQ(errors(*c), (std::vector<int>{-221, -221}));
    // Both values survive the two refused clears, and storing stays on.
    EXPECT_EQ(c->query("RES:STAT?;DUT?;OPER?"), "1;\"D1\";\"O\"");
    // Clearing the limits is allowed: measurements are then stored without a verdict.
    ASSERT_TRUE(c->send("RES:LIM:FILE \"\"\n"));
    // With no limits file the product is empty too.
    EXPECT_EQ(c->query("RES:LIM:FILE?;PROD?"), "\"\";\"\"");
    EXPECT_EQ(errors(*c), std::vector<int>{});
}

TEST_F(ResultsTest, AStoreThatCannotBeOpenedRefusesStoringAndMeasuringGoesOn) {
    // A file where the store wants its folder; kmrd opens the store when storing starts.
    startStoringStation("blocker/results.db");
    // The file sits where the store's folder has to be, so opening the store fails.
    write("blocker", "not a folder");
    auto c = client();
    ASSERT_TRUE(c->send("RES:DUT \"D\";OPER \"O\";STAT ON\n"));
    const std::vector<std::string> e = errorTexts(*c);
    ASSERT_EQ(e.size(), 1u);
    // The failure surfaces at STAT ON as one -200, and storing stays off while measuring still
    // finds all eight channels.
    EXPECT_EQ(std::atoi(e[0].c_str()), -200) << e[0];
    EXPECT_EQ(c->query("RES:STAT?"), "0");
    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    EXPECT_EQ(c->query("CALC:CHAN:COUN?"), "8");
    EXPECT_EQ(errors(*c), std::vector<int>{});
}

TEST_F(ResultsTest, AFailedAnalysisOrSaveIsAnExecutionErrorAndTheMeasurementStands) {
    startStoringStation();
    auto c = client();
    ASSERT_TRUE(c->send("RES:DUT \"D\";OPER \"O\";STAT ON\n"));
    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    const std::string first = c->query("RES:LAST:ID?");
    // The reply is still quoted here, two characters longer than the id.
    ASSERT_EQ(first.size(), 38u) << first;
    // Eight pass bands are no demultiplexer port: the analysis refuses, nothing is stored.
    ASSERT_TRUE(c->send("RES:DEM ON\n"));
    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    std::vector<std::string> e = errorTexts(*c);
    ASSERT_EQ(e.size(), 1u);
    // The refused analysis gives one -200 naming the production analysis, and the last id is
    // cleared.
    EXPECT_EQ(std::atoi(e[0].c_str()), -200) << e[0];
    EXPECT_NE(e[0].find("production analysis"), std::string::npos) << e[0];
    EXPECT_EQ(c->query("RES:LAST:ID?"), "\"\"");
    ASSERT_TRUE(c->send("RES:DEM OFF\n"));
    // The database refuses every further record, as a full disk or a broken schema would.
    sqlite3 *raw = nullptr;
    // A trigger added through a separate connection aborts every insert into measurements, with a
    // message the error text must carry.
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE INSERT ON measurements BEGIN "
                           "SELECT RAISE(ABORT, 'refused by the test'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    EXPECT_EQ(c->query("INIT;*OPC?", std::chrono::seconds(60)), "1");
    e = errorTexts(*c);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::atoi(e[0].c_str()), -200) << e[0];
    EXPECT_NE(e[0].find("refused by the test"), std::string::npos) << e[0];
    EXPECT_EQ(c->query("RES:LAST:ID?;VERD?"), "\"\";NONE") << "never the older record";
    // The record failed, but the measurement's 2001 points and eight channels remain and storing
    // stays on.
    EXPECT_EQ(c->query("TRAC:POIN?;:CALC:CHAN:COUN?"), "2001;8") << "the measurement stands";
    EXPECT_EQ(c->query("RES:STAT?"), "1");
    EXPECT_NE(kmrd->log().find("not stored"), std::string::npos) << kmrd->log();

    std::string error;
    auto store = station::store::OpenResultStore(db, error);
    ASSERT_TRUE(store) << error;
    std::vector<station::store::MeasurementSummary> rows;
    ASSERT_TRUE(store->list({}, rows, error)) << error;
    // Only the first record is stored: neither the refused analysis nor the aborted insert left a
    // row.
    EXPECT_EQ(rows.size(), 1u) << "nothing of the refused record";
}

TEST_F(ResultsTest, WhileARecordWaitsForTheDatabaseOtherClientsAreAnsweredAtOnce) {
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    SilentServer silent;
    // Storing goes to the silent server, so each connect attempt ends only at its time-out.
    startStoringStation(silent.url());
    auto a = client();
    auto b = client();
    // Opening leaves the spool's upload, and its wait for the silent server, to the store's
    // thread.
    const Clock::time_point opening = Clock::now();
    // Turning storing on must return within 1.5 s, although the spool's upload is waiting on the
    // silent server.
    EXPECT_EQ(a->query("RES:DUT \"D-1\";OPER \"O\";STAT ON;STAT?", 30s), "1");
    EXPECT_LT(Clock::now() - opening, 1500ms) << "storing on waited for the silent server";

    // a's *OPC? reply is checked briefly in each round, while b keeps asking.
    ASSERT_TRUE(a->send("INIT;*OPC?\n"));
    const Clock::time_point sent = Clock::now();
    Clock::duration slowest{};
    int whileStoring = 0;
    std::optional<std::string> done;
    while (!done && Clock::now() - sent < 60s) {
        const Clock::time_point asked = Clock::now();
        // Each round times b's query; the last field of its reply is the condition.
        const std::string reply = b->query("*IDN?;:STAT:OPER:COND?", 10s);
        slowest = std::max(slowest, Clock::now() - asked);
        ASSERT_NE(reply.find(";"), std::string::npos) << reply;
        done = a->readLine(5ms);
        // A nonzero condition means the measurement still runs; a 0 with no reply yet for a means
        // its record is waiting for the database.
        if (done || std::atoi(reply.substr(reply.rfind(';') + 1).c_str()) != 0)
            continue; // still measuring
        // The measurement has ended and its record waits for the database.
        if (++whileStoring == 1) {
            const Clock::time_point set = Clock::now();
            EXPECT_EQ(b->query("RES:DUT \"D-2\";DUT?"), "\"D-2\"");
            slowest = std::max(slowest, Clock::now() - set);
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(done, "1") << "the starting client is released once its record is stored\n"
                         << kmrd->log();
    // Each round takes at least 20 ms, so ten rounds mean the wait spanned at least 200 ms of
    // polling; 300 ms bounds every reply b got, the DUT change included.
    EXPECT_GT(Clock::now() - sent, 2500ms) << "the store waited for the silent server";
    EXPECT_GE(whileStoring, 10) << "the other client was served during the store";
    EXPECT_LT(slowest, 300ms) << std::chrono::duration<double>(slowest).count() << " s";

    const std::string id = unquoted(a->query("RES:LAST:ID?"));
    ASSERT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(errors(*a), std::vector<int>{});
    EXPECT_EQ(errors(*b), std::vector<int>{});
    std::string error;
    // The record was spooled under the folder set through XDG_DATA_HOME, and keeps D-1 although b
    // set D-2 meanwhile.
    auto spool =
        station::store::OpenResultStore("sqlite:" + folder + "/data/lumavo/spool.db", error);
    ASSERT_TRUE(spool) << error;
    const auto record = spool->load(id, error);
    ASSERT_TRUE(record) << error << kmrd->log();
    EXPECT_EQ(record->dut, "D-1") << "the settings it was measured under";
    EXPECT_NE(kmrd->log().find("stored " + id), std::string::npos) << kmrd->log();
}

TEST_F(ResultsTest, AStopWaitsForQueuedRecordsAndNamesThoseItCouldNotFinish) {
    using namespace std::chrono_literals;
    SilentServer silent;
    startStoringStation(silent.url());
    auto c = client();
    EXPECT_EQ(c->query("RES:DUT \"D-1\";OPER \"O\";STAT ON;STAT?", 30s), "1");
    // Each record waits for the connect time-out (3 s) before it is spooled: five take
    // longer than a stop waits (10 s).
    const int measured = 5;
    for (int n = 1; n <= measured; ++n) {
        // Each DUT is set before its INIT, so record n carries D-n, and the condition reads 16
        // right after INIT.
        ASSERT_EQ(c->query("RES:DUT \"D-" + std::to_string(n) + "\";:INIT;:STAT:OPER:COND?"), "16");
        std::string condition;
        // Polls every 10 ms, for at most 5 s, until the measurement ends, leaving only its record
        // in flight.
        for (int i = 0; i < 500 && condition != "0"; ++i) {
            std::this_thread::sleep_for(10ms);
            condition = c->query("STAT:OPER:COND?");
        }
        ASSERT_EQ(condition, "0") << "measurement " << n << " ended";
    }
    EXPECT_EQ(errors(*c), std::vector<int>{});
    // The stop must still end with exit code 0 after bounding its wait.
    EXPECT_EQ(kmrd->stop(), 0) << kmrd->log();
    const std::string log = kmrd->log();
    kmrd.reset();
    EXPECT_NE(log.find("; waiting up to 10 s"), std::string::npos) << log;

    // Every record is in the spool, oldest first, or named in the log as not stored.
    std::string error;
    auto spool =
        station::store::OpenResultStore("sqlite:" + folder + "/data/lumavo/spool.db", error);
    ASSERT_TRUE(spool) << error;
    std::vector<station::store::MeasurementSummary> rows;
    ASSERT_TRUE(spool->list({}, rows, error)) << error;
    // Sorting by start time puts the spooled records oldest first.
    std::sort(rows.begin(), rows.end(),
              [](const auto &x, const auto &y) { return x.startedUtc < y.startedUtc; });
    std::vector<std::string> accounted;
    for (const auto &row : rows)
        accounted.push_back(row.dut);
    const size_t spooled = accounted.size();
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("not stored, kmrd stopped") == std::string::npos &&
            line.find("it may be missing") == std::string::npos)
            continue;
        // On lines naming a record as not stored or possibly missing, takes the DUT between the
        // quote after DUT and the next quote.
        const size_t at = line.find("DUT \"D-");
        if (at != std::string::npos)
            accounted.push_back(line.substr(at + 5, line.find('"', at + 5) - at - 5));
    }
    // Spooled DUTs followed by logged ones must read D-1 to D-5 in order: the oldest were stored,
    // the rest named, none lost or counted twice.
    EXPECT_EQ(accounted, (std::vector<std::string>{"D-1", "D-2", "D-3", "D-4", "D-5"})) << log;
    // Fewer than five spooled records shows that the stop gave up before the queue was done.
    EXPECT_LT(spooled, static_cast<size_t>(measured)) << "the stop's bound ran out" << log;
}

} // namespace
} // namespace kmrtest
