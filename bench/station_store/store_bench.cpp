// The results store on both backends: one whole measurement stored (its own transaction,
// committed), and the statistics of one DUT's 10,000 measurements.
#include "store_test_records.h"

#include "migrations.h"
#include "postgres_connection.h"
#include "record_sql.h"
#include "record_values.h"
#include "sqlite_connection.h"

#include <benchmark/benchmark.h>

namespace {

using namespace station::store;
using storetest::FreshDatabase;

// Opens a fresh database of the given kind and times whole saves of one record, each committed in
// its own transaction; an open failure skips the benchmark with the reason.
void Save(benchmark::State &state, const char *kind) {
    FreshDatabase db(kind);
    std::string error;
    auto store = OpenResultStore(db.url, error, db.spool());
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    MeasurementRecord r = storetest::MakeRecord("DUT-BENCH", "Ann", 1);
    for (auto _ : state) {
        // Each pass clears the id before saving, so every save is handed the record in the same
        // state as the first one.
        r.id.clear();
        const SaveOutcome out = store->save(r);
        // A spooled outcome counts as a failure here: only saves that reached the database are
        // timed, not ones set aside in the spool.
        if (!out.ok || out.spooled) {
            state.SkipWithError(out.error.c_str());
            return;
        }
    }
}

void BM_SaveSqlite(benchmark::State &state) {
    Save(state, "sqlite");
}
void BM_SavePostgres(benchmark::State &state) {
    Save(state, "postgresql");
}

// 10,000 measurements of one DUT (short spectra: the statistics never read them) filled in
// one transaction, then the statistics the way `kmr results stats --dut` asks for them.
void Stats(benchmark::State &state, const char *kind) {
    FreshDatabase db(kind);
    std::string error;
    auto store = OpenResultStore(db.url, error, db.spool());
    // A second connection, opened on the same URL by the backend's own class, fills the rows
    // directly so the fill does not go through the store being timed.
    std::unique_ptr<SqlConnection> conn =
        std::string(kind) == "sqlite"
            ? std::unique_ptr<SqlConnection>(SqliteConnection::open(db.url, error))
            : std::unique_ptr<SqlConnection>(PostgresConnection::open(db.url, error));
    if (!store || !conn) {
        state.SkipWithError(error.c_str());
        return;
    }
    // All 10,000 inserts share one transaction; the lambda returns false at the first insert not
    // reported as Stored, which leaves `filled` false.
    const bool filled = InTransaction(*conn, [&] {
        for (int i = 0; i < 10000; ++i) {
            MeasurementRecord r = storetest::MakeRecord("DUT-S", "Ann", i, 101);
            // Records inserted directly need their own id, so each gets a fresh one.
            r.id = NewUuid();
            if (InsertRecord(*conn, r) != SaveResult::Stored)
                return false;
        }
        return true;
    });
    if (!filled) {
        state.SkipWithError(conn->error().c_str());
        return;
    }
    for (auto _ : state) {
        SeriesStats s;
        // The count check proves the statistics saw every filled row; a store error or any other
        // count skips the benchmark.
        if (!store->stats({"DUT-S", ""}, s, error) || s.measurements != 10000) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(s);
    }
}

void BM_Stats10000Sqlite(benchmark::State &state) {
    Stats(state, "sqlite");
}
void BM_Stats10000Postgres(benchmark::State &state) {
    Stats(state, "postgresql");
}

// Saves run for at least 2 s of wall time, which suits database I/O; statistics run a fixed 5
// iterations, since each one aggregates all 10,000 rows.
BENCHMARK(BM_SaveSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SavePostgres)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stats10000Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Stats10000Postgres)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
