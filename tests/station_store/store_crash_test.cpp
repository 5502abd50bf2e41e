// What must survive: a writer killed (SIGKILL) in the middle of storing leaves whole
// records only, on either backend; a server stopped during a run of ten measurements and
// started again ends up with all ten, once each, in the order they were measured.
#include "store_test_records.h"

#include "postgres_connection.h"
#include "record_values.h"
#include "sqlite_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace station::store;
using storetest::FreshDatabase;
using storetest::MakeRecord;

std::unique_ptr<SqlConnection> Connect(const std::string &kind, const std::string &url) {
    std::string error;
    std::unique_ptr<SqlConnection> c;
    if (kind == "sqlite")
        c = SqliteConnection::open(url, error);
    else
        c = PostgresConnection::open(url, error);
    EXPECT_TRUE(c) << error;
    return c;
}

long long Count(SqlConnection &db, const std::string &sql) {
    long long n = -1;
    EXPECT_TRUE(db.run(sql, {}, [&](const SqlRow &r) { n = r.integer(0); })) << db.error();
    return n;
}

class KilledWriter : public ::testing::TestWithParam<std::string> {};

TEST_P(KilledWriter, LeavesNoPartialRecord) {
    FreshDatabase db(GetParam());
    {
        std::string error;
        ASSERT_TRUE(OpenResultStore(db.url, error, db.spool())) << error; // schema in place
    }
    long long before = 0;
    // Kill times spread over a store's length, so that some land inside a transaction.
    for (int delayMs : {60, 97, 143, 211, 260}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            auto store = OpenResultStore(db.url, error, db.spool());
            for (int seed = 0; store; ++seed)
                store->save(MakeRecord("DUT-K", "Ann", seed));
            _exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto conn = Connect(GetParam(), db.url);
        ASSERT_TRUE(conn);
        const long long stored = Count(*conn, "SELECT COUNT(*) FROM measurements");
        EXPECT_GE(stored, before);
        before = stored;
        // Every stored measurement is whole: its spectrum, channels, widths and verdicts.
        EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM measurements m WHERE "
                               "length(m.wavelengths_nm) <> 4 * m.points OR "
                               "length(m.levels_db) <> 4 * m.points OR m.points <> 20001"),
                  0);
        EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM measurements m WHERE m.channel_count <> "
                               "(SELECT COUNT(*) FROM channel_results c WHERE "
                               "c.measurement_id = m.id)"),
                  0);
        EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM measurements m WHERE 5 * m.channel_count <> "
                               "(SELECT COUNT(*) FROM channel_widths w WHERE "
                               "w.measurement_id = m.id)"),
                  0);
        EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM measurements m WHERE 5 * m.channel_count <> "
                               "(SELECT COUNT(*) FROM rule_verdicts v WHERE "
                               "v.measurement_id = m.id)"),
                  0);
        EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM channel_results c WHERE NOT EXISTS "
                               "(SELECT 1 FROM measurements m WHERE m.id = c.measurement_id)"),
                  0);
    }
    EXPECT_GT(before, 0) << "the writer stored nothing at all";
    std::printf("[store] %s: %lld whole records after five kills\n", GetParam().c_str(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, KilledWriter, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

TEST(ServerOutage, TenMeasurementsReachTheServerOnceEachInOrder) {
    FreshDatabase db("postgresql");
    std::string error;
    auto store = OpenResultStore(db.url, error, db.spool());
    ASSERT_TRUE(store) << error;
    std::vector<std::string> ids;
    int spooled = 0;
    for (int i = 0; i < 10; ++i) {
        if (i == 3)
            storetest::Cluster().stop();
        if (i == 7)
            storetest::Cluster().start();
        const SaveOutcome out = store->save(MakeRecord("DUT-OUT", "Ann", i, 2001));
        ASSERT_TRUE(out.ok) << i << ": " << out.error;
        EXPECT_EQ(out.spooled, i >= 3 && i < 7) << i;
        EXPECT_EQ(out.uploaded, i == 7 ? 4 : 0) << i;
        spooled += out.spooled;
        ids.push_back(out.id);
    }
    EXPECT_EQ(spooled, 4);
    EXPECT_EQ(store->pending(), 0);

    auto conn = Connect("postgresql", db.url);
    ASSERT_TRUE(conn);
    // The order the rows were written on the server: their transaction ids.
    std::vector<std::string> onServer;
    ASSERT_TRUE(conn->run("SELECT id FROM measurements ORDER BY xmin::text::bigint", {},
                          [&](const SqlRow &r) { onServer.push_back(r.text(0)); }));
    EXPECT_EQ(onServer, ids);
    EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM channel_results"), 80);
}

// The upload went through but the spool did not hear of it (killed in between): the next
// upload finds the id on the server, stores nothing twice, and empties the spool.
TEST(ServerOutage, AnUploadRepeatedAfterACrashStoresNothingTwice) {
    FreshDatabase db("postgresql");
    MeasurementRecord r = MakeRecord("DUT-TWICE", "Ann", 1, 2001);
    r.id = NewUuid();
    std::string error;
    {
        auto spool = OpenResultStore("sqlite:" + db.spool(), error);
        ASSERT_TRUE(spool) << error;
        ASSERT_TRUE(spool->save(r).ok);
        auto direct = Connect("postgresql", db.url);
        ASSERT_TRUE(direct);
    }
    {
        // Put it on the server as the interrupted upload did.
        auto server = OpenResultStore(db.url, error, db.folder + "/other-spool.db");
        ASSERT_TRUE(server) << error;
        ASSERT_TRUE(server->save(r).ok);
    }
    auto store = OpenResultStore(db.url, error, db.spool()); // flushes on open
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->pending(), 0);
    auto conn = Connect("postgresql", db.url);
    ASSERT_TRUE(conn);
    EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM measurements"), 1);
    EXPECT_EQ(Count(*conn, "SELECT COUNT(*) FROM channel_results"), 8);
}

} // namespace
