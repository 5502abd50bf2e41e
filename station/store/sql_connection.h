// The little the store needs of a database: statements with $1..$n parameters (always
// bound, never spliced into the text), rows read column by column, transactions. One
// implementation over SQLite, one over libpq; the store's SQL is written once above it.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace station::store {

enum class Dialect { Sqlite, Postgres };

struct SqlNull {};
struct SqlBlob {
    std::string bytes;
};
using SqlValue = std::variant<SqlNull, long long, double, std::string, SqlBlob>;

// A double parameter that is NULL when the figure was not measured (NaN).
SqlValue RealOrNull(double value);

class SqlRow {
public:
    virtual ~SqlRow() = default;
    virtual bool isNull(int column) const = 0;
    virtual long long integer(int column) const = 0;
    virtual double real(int column) const = 0; // NaN for NULL
    virtual std::string text(int column) const = 0;
    virtual std::string blob(int column) const = 0;
};

using RowHandler = std::function<void(const SqlRow &)>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual Dialect dialect() const = 0;
    // One statement; rows (if any) go to onRow. False with error() set on failure.
    virtual bool run(const std::string &sql, const std::vector<SqlValue> &params = {},
                     const RowHandler &onRow = {}) = 0;
    // Rows the last statement changed.
    virtual long long changes() const = 0;
    // The last failure's message (a successful statement leaves it as it is).
    virtual const std::string &error() const = 0;
    // The link to the server is gone (never for a file database).
    virtual bool lost() const = 0;
    // Tries to link again; true when it is up.
    virtual bool reconnect() = 0;
};

// Runs `work` inside BEGIN/COMMIT, rolling back when it returns false or the commit fails.
bool InTransaction(SqlConnection &db, const std::function<bool()> &work,
                   const char *begin = "BEGIN");

} // namespace station::store
