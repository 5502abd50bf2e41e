// SqlConnection over a SQLite file: WAL journal, foreign keys on, a busy time-out so that
// two writers on one station wait for each other instead of failing.
#pragma once

#include "sql_connection.h"

#include <memory>

struct sqlite3;

namespace station::store {

class SqliteConnection : public SqlConnection {
public:
    // Opens (creating the file and its folder when missing); nullptr with `error` set.
    static std::unique_ptr<SqliteConnection> open(const std::string &path, std::string &error);
    ~SqliteConnection() override;

    Dialect dialect() const override { return Dialect::Sqlite; }
    bool run(const std::string &sql, const std::vector<SqlValue> &params = {},
             const RowHandler &onRow = {}) override;
    long long changes() const override { return changes_; }
    const std::string &error() const override { return error_; }
    bool lost() const override { return false; }
    bool reconnect() override { return true; }

private:
    explicit SqliteConnection(sqlite3 *db) : db_(db) {}
    sqlite3 *db_ = nullptr;
    long long changes_ = 0;
    std::string error_;
};

} // namespace station::store
