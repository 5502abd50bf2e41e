// The store's behaviour, the same on a SQLite file and on a PostgreSQL server: a record
// comes back exactly as stored (spectrum bytes, unmeasured figures, verdicts, any text),
// lists and statistics select what they say, an id is stored once, the schema is migrated
// once and a newer schema is refused.
#include "store_test_records.h"

#include "migrations.h"
#include "postgres_connection.h"
#include "record_values.h"
#include "sqlite_connection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace station::store;
using station::production::Quantity;
using storetest::FreshDatabase;
using storetest::MakeRecord;

class Store : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<FreshDatabase>(GetParam());
        std::string error;
        store = OpenResultStore(db->url, error, db->spool());
        ASSERT_TRUE(store) << error;
    }
    std::unique_ptr<FreshDatabase> db;
    std::unique_ptr<ResultStore> store;
};

bool SameOrBothNaN(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST_P(Store, ARecordComesBackAsStored) {
    const MeasurementRecord r = MakeRecord("DUT-1", "Ann", 4);
    const SaveOutcome saved = store->save(r);
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_FALSE(saved.spooled);
    EXPECT_TRUE(LooksLikeUuid(saved.id)) << saved.id;

    std::string error;
    const auto back = store->load(saved.id, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->id, saved.id);
    EXPECT_EQ(back->station, r.station);
    EXPECT_EQ(back->module.serialNumber, r.module.serialNumber);
    EXPECT_EQ(back->module.firmware, r.module.firmware);
    EXPECT_EQ(back->laser, r.laser);
    EXPECT_EQ(back->startedUtc, r.startedUtc);
    EXPECT_EQ(back->endedUtc, r.endedUtc);
    EXPECT_EQ(back->settingsJson, r.settingsJson);
    EXPECT_EQ(back->backgroundJson, r.backgroundJson);
    EXPECT_EQ(back->averages, 2);
    EXPECT_EQ(back->libraryVersion, r.libraryVersion);
    ASSERT_EQ(back->wavelengthsNm.size(), r.wavelengthsNm.size());
    EXPECT_EQ(std::memcmp(back->wavelengthsNm.data(), r.wavelengthsNm.data(),
                          r.wavelengthsNm.size() * sizeof(float)),
              0);
    EXPECT_EQ(
        std::memcmp(back->levelsDb.data(), r.levelsDb.data(), r.levelsDb.size() * sizeof(float)),
        0);
    ASSERT_EQ(back->channels.size(), 8u);
    for (size_t c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        const auto &a = back->channels[c], &b = r.channels[c];
        EXPECT_EQ(a.insertionLossDb, b.insertionLossDb);
        EXPECT_EQ(a.centreNm, b.centreNm) << "no digit of a double lost";
        EXPECT_TRUE(std::isnan(a.nonAdjacentIsolationDb));
        ASSERT_EQ(a.widths.size(), b.widths.size());
        for (size_t w = 0; w < a.widths.size(); ++w) {
            EXPECT_EQ(a.widths[w].levelDb, b.widths[w].levelDb);
            EXPECT_EQ(a.widths[w].found, b.widths[w].found);
            EXPECT_TRUE(SameOrBothNaN(a.widths[w].widthNm, b.widths[w].widthNm));
        }
    }
    ASSERT_TRUE(back->limits);
    EXPECT_EQ(station::production::LimitsToJson(*back->limits),
              station::production::LimitsToJson(*r.limits));
    ASSERT_TRUE(back->verdict);
    EXPECT_FALSE(back->verdict->pass); // seed 4: channel 4 too lossy
    ASSERT_EQ(back->verdict->channels.size(), 8u);
    for (size_t c = 0; c < 8; ++c) {
        EXPECT_EQ(back->verdict->channels[c].pass, c != 3) << c;
        ASSERT_EQ(back->verdict->channels[c].rules.size(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            const auto &x = back->verdict->channels[c].rules[k];
            const auto &y = r.verdict->channels[c].rules[k];
            EXPECT_EQ(x.pass, y.pass);
            EXPECT_EQ(x.rule.quantity, y.rule.quantity);
            EXPECT_EQ(x.rule.min, y.rule.min);
            EXPECT_EQ(x.rule.max, y.rule.max);
            EXPECT_TRUE(SameOrBothNaN(x.value, y.value));
        }
    }

    const auto none = store->load("00000000-0000-4000-8000-000000000000", error);
    EXPECT_FALSE(none);
    EXPECT_TRUE(error.empty()) << error;
}

// Text goes in as parameters, never into the statement: whatever a DUT id or an operator's
// name holds is stored and found again byte for byte.
TEST_P(Store, AnyTextIsStoredVerbatim) {
    const std::string texts[] = {
        "O'Brien \"the\" 2nd",  "x'; DROP TABLE measurements; --", "line one\nline two\r\n\ttab",
        "张伟 — Zoë Ødegård ✓", "back\\slash $1 %s ? :name",       std::string(2000, 'L'),
    };
    for (const std::string &t : texts) {
        SCOPED_TRACE(t.substr(0, 40));
        const SaveOutcome saved = store->save(MakeRecord(t, t + " (operator)", 1, 101));
        ASSERT_TRUE(saved.ok) << saved.error;
        std::string error;
        const auto back = store->load(saved.id, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->dut, t);
        EXPECT_EQ(back->operatorName, t + " (operator)");
        std::vector<MeasurementSummary> found;
        ListFilter filter;
        filter.dut = t;
        ASSERT_TRUE(store->list(filter, found, error)) << error;
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, saved.id);
    }
    std::vector<MeasurementSummary> all;
    std::string error;
    ASSERT_TRUE(store->list({}, all, error)) << error;
    EXPECT_EQ(all.size(), std::size(texts));
}

TEST_P(Store, ListsSelectByDutTimeAndVerdict) {
    // Seeds 0..9, minutes 0..9; seeds 4 and 9 fail. DUT-A even seeds, DUT-B odd.
    for (int seed = 0; seed < 10; ++seed)
        ASSERT_TRUE(store->save(MakeRecord(seed % 2 ? "DUT-B" : "DUT-A", "Ann", seed, 101)).ok);
    struct Case {
        std::string name;
        ListFilter filter;
        size_t count;
        std::string firstStarted;
    } cases[] = {
        {"all", {}, 10, "2026-12-13T04:00:00.000Z"},
        {"one DUT", {"DUT-B", "", "", 1000}, 5, "2026-12-13T04:01:00.000Z"},
        {"since", {"", "2026-12-13T04:07:00.000Z", "", 1000}, 3, "2026-12-13T04:07:00.000Z"},
        {"failed", {"", "", "FAIL", 1000}, 2, "2026-12-13T04:04:00.000Z"},
        {"passed of DUT-A since",
         {"DUT-A", "2026-12-13T04:01:00.000Z", "PASS", 1000},
         3,
         "2026-12-13T04:02:00.000Z"},
        {"limited", {"", "", "", 4}, 4, "2026-12-13T04:00:00.000Z"},
        {"unknown DUT", {"DUT-C", "", "", 1000}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeasurementSummary> found;
        std::string error;
        ASSERT_TRUE(store->list(c.filter, found, error)) << error;
        ASSERT_EQ(found.size(), c.count);
        if (c.count) {
            EXPECT_EQ(found[0].startedUtc, c.firstStarted);
            EXPECT_EQ(found[0].channelCount, 8);
        }
        for (size_t i = 1; i < found.size(); ++i)
            EXPECT_LE(found[i - 1].startedUtc, found[i].startedUtc);
    }
}

TEST_P(Store, StatsGiveYieldAndRepeatabilityOfTheSelection) {
    for (int seed = 0; seed < 10; ++seed)
        ASSERT_TRUE(store->save(MakeRecord("DUT-A", "Ann", seed, 101)).ok);
    ASSERT_TRUE(store->save(MakeRecord("DUT-B", "Ann", 50, 101)).ok);

    SeriesStats s;
    std::string error;
    ASSERT_TRUE(store->stats({"DUT-A", ""}, s, error)) << error;
    EXPECT_EQ(s.measurements, 10);
    EXPECT_EQ(s.passed, 8);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(s.withoutLimits, 0);
    auto find = [&](int channel, Quantity q, double level = 0.0) {
        for (const auto &x : s.quantities)
            if (x.channel == channel && x.key.quantity == q && x.key.levelDb == level)
                return x;
        ADD_FAILURE() << "no figure for channel " << channel;
        return station::production::QuantityStats{};
    };
    // Channel 1 peak level: -1.0 - 0.001 * seed for seeds 0..9.
    const auto peak = find(1, Quantity::PeakLevelDb);
    EXPECT_EQ(peak.count, 10);
    EXPECT_NEAR(peak.mean, -1.0045, 1e-12);
    EXPECT_NEAR(peak.stdDev, 0.001 * std::sqrt(110.0 / 12.0), 1e-12);
    EXPECT_NEAR(peak.min, -1.009, 1e-12);
    EXPECT_NEAR(peak.max, -1.0, 1e-12);
    // The -30 dB width of channel 8 is never reached: no figure; channel 1's is.
    for (const auto &x : s.quantities)
        EXPECT_FALSE(x.channel == 8 && x.key.quantity == Quantity::BandwidthNm &&
                     x.key.levelDb == -30.0);
    EXPECT_EQ(find(1, Quantity::BandwidthNm, -30.0).count, 10);
    // Never measured at all: left out.
    for (const auto &x : s.quantities)
        EXPECT_NE(x.key.quantity, Quantity::NonAdjacentIsolationDb);

    SeriesStats since;
    ASSERT_TRUE(store->stats({"", "2026-12-13T04:05:00.000Z"}, since, error)) << error;
    EXPECT_EQ(since.measurements, 6); // seeds 5..9 and DUT-B's seed 50
    EXPECT_EQ(since.failed, 1);
}

TEST_P(Store, TheSameRecordTwiceIsStoredOnce) {
    MeasurementRecord r = MakeRecord("DUT-1", "Ann", 1, 101);
    r.id = NewUuid();
    ASSERT_TRUE(store->save(r).ok);
    const SaveOutcome again = store->save(r);
    EXPECT_TRUE(again.ok) << again.error;
    std::vector<MeasurementSummary> all;
    std::string error;
    ASSERT_TRUE(store->list({}, all, error));
    EXPECT_EQ(all.size(), 1u);
}

TEST_P(Store, SchemaIsMigratedOnceAndANewerOneIsRefused) {
    store.reset();
    std::string error;
    std::unique_ptr<SqlConnection> conn;
    if (GetParam() == "sqlite")
        conn = SqliteConnection::open(db->url, error);
    else
        conn = PostgresConnection::open(db->url, error);
    ASSERT_TRUE(conn) << error;
    ASSERT_TRUE(Migrate(*conn, error)) << error; // again: nothing to do
    long long rows = 0, version = 0;
    ASSERT_TRUE(
        conn->run("SELECT COUNT(*), MAX(version) FROM schema_migrations", {}, [&](const SqlRow &r) {
            rows = r.integer(0);
            version = r.integer(1);
        }));
    EXPECT_EQ(rows, LatestSchemaVersion());
    EXPECT_EQ(version, LatestSchemaVersion());

    ASSERT_TRUE(conn->run("INSERT INTO schema_migrations VALUES ($1, 'from the future', 'x')",
                          {static_cast<long long>(LatestSchemaVersion() + 1)}));
    conn.reset();
    auto refused = OpenResultStore(db->url, error, db->spool());
    if (GetParam() == "sqlite") {
        EXPECT_FALSE(refused);
        EXPECT_NE(error.find("newer than this program"), std::string::npos) << error;
    } else {
        // A server store opens (it may be away), and refuses to take the measurement up.
        ASSERT_TRUE(refused);
        std::vector<MeasurementSummary> all;
        EXPECT_FALSE(refused->list({}, all, error));
        EXPECT_NE(error.find("newer than this program"), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Store, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

TEST(StoreUrls, UnknownSchemesAndUnwritablePathsAreRefused) {
    struct Case {
        std::string url;
        std::string mentions;
    } cases[] = {
        {"mysql://db/results", "unknown database URL"},
        {"postgresql://user:secret@127.0.0.1:1/x?connect_timeout=1", ""}, // opens; spools
        {"/proc/no-such/results.db", "cannot open"},
    };
    FreshDatabase folder("sqlite");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        auto store = OpenResultStore(c.url, error, folder.spool());
        if (c.mentions.empty()) {
            ASSERT_TRUE(store) << error;
            EXPECT_EQ(store->where().find("secret"), std::string::npos) << store->where();
            continue;
        }
        EXPECT_FALSE(store);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

} // namespace
