/*
 * Holds the schema's migration list and applies it. Migrate first makes sure the bookkeeping table
 * exists, then walks Migrations() in order, running each migration in its own transaction that
 * begins by reading the highest version already recorded; a recorded migration is skipped, so
 * Migrate on an up-to-date database only reads. Statements are written once with {BLOB}, {REAL}
 * and {WITHOUT_ROWID} markers, which ForDialect rewrites for the connection's dialect just before
 * they run.
 */
#include "migrations.h"

#include "record_values.h"

namespace station::store {

namespace {

// Replaces every occurrence of each marker, resuming the search where the last replacement began,
// which ends because no replacement text contains its marker. For example "level_db {REAL}"
// becomes "level_db DOUBLE PRECISION" on PostgreSQL and stays "level_db REAL" on SQLite.
std::string ForDialect(std::string sql, Dialect d) {
    auto replace = [&](const std::string &from, const std::string &to) {
        for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at))
            sql.replace(at, from.size(), to);
    };
    replace("{BLOB}", d == Dialect::Postgres ? "BYTEA" : "BLOB");
    replace("{REAL}", d == Dialect::Postgres ? "DOUBLE PRECISION" : "REAL");
    // SQLite keeps a child table's rows in its key's order: one look-up per measurement.
    replace("{WITHOUT_ROWID}", d == Dialect::Sqlite ? " WITHOUT ROWID" : "");
    return sql;
}

} // namespace

// Built once on first use and kept in ascending version order; LatestSchemaVersion takes the last
// entry and Migrate applies them front to back, so both need that order and a non-empty list.
const std::vector<Migration> &Migrations() {
    static const std::vector<Migration> migrations = {
        {1,
         "measurements, channel results, widths and rule verdicts",
         {R"(CREATE TABLE measurements (
    id TEXT PRIMARY KEY,
    station TEXT NOT NULL,
    module_part_number TEXT NOT NULL,
    module_serial_number TEXT NOT NULL,
    module_firmware TEXT NOT NULL,
    module_model TEXT NOT NULL,
    laser TEXT NOT NULL,
    dut TEXT NOT NULL,
    operator TEXT NOT NULL,
    started_utc TEXT NOT NULL,
    ended_utc TEXT NOT NULL,
    mode TEXT NOT NULL,
    settings TEXT NOT NULL,
    averages INTEGER NOT NULL,
    detector_channel INTEGER NOT NULL,
    background TEXT NOT NULL,
    points INTEGER NOT NULL,
    wavelengths_nm {BLOB} NOT NULL,
    levels_db {BLOB} NOT NULL,
    limits TEXT,
    channel_count INTEGER NOT NULL,
    channel_count_pass INTEGER,
    verdict TEXT CHECK (verdict IN ('PASS', 'FAIL')),
    library_version TEXT NOT NULL,
    program_version TEXT NOT NULL))",
          "CREATE INDEX measurements_dut_started ON measurements (dut, started_utc)",
          "CREATE INDEX measurements_started ON measurements (started_utc)",
          R"(CREATE TABLE channel_results (
    measurement_id TEXT NOT NULL REFERENCES measurements (id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    peak_level_db {REAL},
    insertion_loss_db {REAL},
    peak_nm {REAL},
    centre_nm {REAL},
    centre_thz {REAL},
    left_nm {REAL},
    right_nm {REAL},
    grid_thz {REAL},
    offset_ghz {REAL},
    offset_pm {REAL},
    ripple_db {REAL},
    adjacent_isolation_db {REAL},
    non_adjacent_isolation_db {REAL},
    notch_depth_db {REAL},
    verdict TEXT CHECK (verdict IN ('PASS', 'FAIL')),
    PRIMARY KEY (measurement_id, channel)){WITHOUT_ROWID})",
          R"(CREATE TABLE channel_widths (
    measurement_id TEXT NOT NULL REFERENCES measurements (id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    level_db {REAL} NOT NULL,
    left_nm {REAL},
    right_nm {REAL},
    width_nm {REAL},
    PRIMARY KEY (measurement_id, channel, level_db)){WITHOUT_ROWID})",
          R"(CREATE TABLE rule_verdicts (
    measurement_id TEXT NOT NULL REFERENCES measurements (id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    rule INTEGER NOT NULL,
    quantity TEXT NOT NULL,
    level_db {REAL},
    min_value {REAL},
    max_value {REAL},
    value {REAL},
    pass INTEGER NOT NULL,
    PRIMARY KEY (measurement_id, channel, rule)){WITHOUT_ROWID})"}},
    };
    return migrations;
}

int LatestSchemaVersion() {
    return Migrations().back().version;
}

bool Migrate(SqlConnection &db, std::string &error) {
    // IF NOT EXISTS makes this step harmless on every start, which is why it runs outside the
    // per-migration transactions.
    if (!db.run("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                "description TEXT NOT NULL, applied_utc TEXT NOT NULL)")) {
        error = "cannot create schema_migrations: " + db.error();
        return false;
    }
    for (const Migration &m : Migrations()) {
        // On SQLite the transaction opens with BEGIN IMMEDIATE, taking the write lock before the
        // version is read, so two stations cannot both read the old version and both migrate.
        const bool ok = InTransaction(
            db,
            [&] {
                // Stations starting together: one migrates, the others wait and then see
                // the version recorded.
                if (db.dialect() == Dialect::Postgres &&
                    !db.run("SELECT pg_advisory_xact_lock(7201405)"))
                    return false;
                // Read inside the transaction and after the lock, so a station that waited sees
                // what another just recorded; COALESCE turns an empty table into version 0, so a
                // new database runs every migration.
                long long newest = 0;
                if (!db.run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {},
                            [&](const SqlRow &r) { newest = r.integer(0); }))
                    return false;
                // Checked on each pass before any statement runs. Setting error here keeps this
                // message, because the failure path below only fills error in when it is still
                // empty.
                if (newest > LatestSchemaVersion()) {
                    error = "the results database has schema version " + std::to_string(newest) +
                            ", newer than this program's " + std::to_string(LatestSchemaVersion()) +
                            "; update the program";
                    return false;
                }
                // With version 1 already recorded and m.version 1, nothing runs and the lambda
                // reports success.
                if (newest >= m.version)
                    return true;
                for (const char *statement : m.statements)
                    if (!db.run(ForDialect(statement, db.dialect())))
                        return false;
                // Written in the same transaction as the migration's statements; this row is what
                // later passes read as newest.
                return db.run(
                    "INSERT INTO schema_migrations (version, description, applied_utc) "
                    "VALUES ($1, $2, $3)",
                    {static_cast<long long>(m.version), std::string(m.description), UtcNow()});
            },
            db.dialect() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
        // A failure stops Migrate at this migration; later ones are not attempted.
        if (!ok) {
            if (error.empty())
                error = "migration " + std::to_string(m.version) + " failed: " + db.error();
            return false;
        }
    }
    return true;
}

} // namespace station::store
