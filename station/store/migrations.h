// The results schema, created and upgraded by numbered migrations: the same tables on
// SQLite and PostgreSQL (only the names of the blob and double types differ). Each
// migration runs once, in its own transaction, and is recorded in schema_migrations.
// docs/RESULTS.md describes the tables.
#pragma once

#include "sql_connection.h"

#include <string>
#include <vector>

namespace station::store {

struct Migration {
    int version;
    const char *description;
    std::vector<const char *> statements; // {BLOB}, {REAL}, {WITHOUT_ROWID}: per dialect
};

const std::vector<Migration> &Migrations();
int LatestSchemaVersion();

// Brings the schema up to the latest version; false with db.error() on failure. Refuses a
// database whose schema is newer than this program knows.
bool Migrate(SqlConnection &db, std::string &error);

} // namespace station::store
