#include "sqlite_connection.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace station::store {

namespace {

// Borrows the statement without owning it; each accessor reads the row the last sqlite3_step
// produced, with columns counted from 0.
class SqliteRow : public SqlRow {
public:
    explicit SqliteRow(sqlite3_stmt *s) : s_(s) {}
    bool isNull(int c) const override { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    long long integer(int c) const override { return sqlite3_column_int64(s_, c); }
    double real(int c) const override {
        // NULL comes out as NaN rather than the 0.0 SQLite would give, so a missing value is not
        // mistaken for zero.
        return isNull(c) ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(s_, c);
    }
    std::string text(int c) const override {
        // The pointer is fetched before the byte count because SQLite sizes the count by the
        // latest conversion; a NULL column gives an empty string, and embedded zero bytes are
        // kept.
        const auto *p = sqlite3_column_text(s_, c);
        return p ? std::string(reinterpret_cast<const char *>(p),
                               static_cast<size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }
    std::string blob(int c) const override {
        const void *p = sqlite3_column_blob(s_, c);
        return p ? std::string(static_cast<const char *>(p),
                               static_cast<size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }

private:
    sqlite3_stmt *s_;
};

// Busy writers on one file wait this long for each other.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::string &path,
                                                         std::string &error) {
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent and needs no folder; a folder that cannot be made is
    // not reported here but surfaces as the open failure below.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the detailed message; without one,
        // only the code's text is available. Closing a null handle does nothing.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::unique_ptr<SqliteConnection> c(new SqliteConnection(db));
    // WAL: readers never block the writer, and a commit is one append. NORMAL sync keeps a
    // commit whole through a killed process; only a power cut may lose the newest ones.
    for (const char *pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
        if (!c->run(pragma)) {
            error = path + ": " + c->error();
            return nullptr;
        }
    }
    return c;
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close(db_);
}

bool SqliteConnection::run(const std::string &sql, const std::vector<SqlValue> &params,
                           const RowHandler &onRow) {
    sqlite3_stmt *s = nullptr;
    // Only the first statement in sql is compiled; any text after it is ignored.
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) !=
        SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    // Finalizes the statement on every return below, including the bind and step failures.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(s, sqlite3_finalize);
    for (size_t i = 0; i < params.size(); ++i) {
        char name[24]; // "$n" (GCC 12 at -O3 warns falsely about "$" + std::string)
        // params[0] binds $1, so for {5, "x"} the statement sees $1 = 5 and $2 = 'x'.
        std::snprintf(name, sizeof name, "$%zu", i + 1);
        const int at = sqlite3_bind_parameter_index(s, name);
        if (at == 0)
            continue; // a parameter the statement does not use
        int rc = SQLITE_OK;
        const SqlValue &v = params[i];
        // Text and blobs are bound with SQLITE_TRANSIENT, so SQLite copies the bytes and params
        // need not outlive the call.
        if (std::holds_alternative<SqlNull>(v))
            rc = sqlite3_bind_null(s, at);
        else if (auto *n = std::get_if<long long>(&v))
            rc = sqlite3_bind_int64(s, at, *n);
        else if (auto *d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(s, at, *d);
        else if (auto *t = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(s, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        else if (auto *b = std::get_if<SqlBlob>(&v))
            rc = sqlite3_bind_blob(s, at, b->bytes.data(), static_cast<int>(b->bytes.size()),
                                   SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
            return false;
        }
    }
    SqliteRow row(s);
    while (true) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            error_ = sqlite3_errmsg(db_);
            return false;
        }
        if (onRow)
            onRow(row);
    }
    // Reached only on success, so after a failed run changes() still reports the run before it.
    changes_ = sqlite3_changes64(db_);
    return true;
}

} // namespace station::store
