/*
 * Implements SqlConnection on libpq. connect opens a connection with a time-out and UTF-8
 * encoding, run sends one parameterised statement and hands each result row to a handler as a
 * PgRow, and reconnect replaces a connection that libpq no longer reports as OK. Parameters go as
 * text except blobs, results come back in text format, and the last error and affected-row count
 * stay on the object for error() and changes().
 */
#include "postgres_connection.h"

#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace station::store {

namespace {

// libpq messages end with a newline; trailing newlines and spaces are cut so a message can be
// embedded in a longer one. A null message gives an empty string.
std::string Trimmed(const char *message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

void Quiet(void *, const char *) {} // NOTICEs ("already exists, skipping") are not errors

class PgRow : public SqlRow {
public:
    // Reads one row of a PGresult that run frees after the last handler call, so a row must not be
    // kept past the handler.
    PgRow(const PGresult *r, int row) : r_(r), row_(row) {}
    bool isNull(int c) const override { return PQgetisnull(r_, row_, c) != 0; }
    long long integer(int c) const override {
        return std::strtoll(PQgetvalue(r_, row_, c), nullptr, 10);
    }
    double real(int c) const override {
        // A NULL reads as NaN, so callers can test a missing figure with std::isfinite.
        if (isNull(c))
            return std::numeric_limits<double>::quiet_NaN();
        return std::strtod(PQgetvalue(r_, row_, c), nullptr);
    }
    std::string text(int c) const override {
        return std::string(PQgetvalue(r_, row_, c), static_cast<size_t>(PQgetlength(r_, row_, c)));
    }
    // Results are requested in text format, so a bytea value arrives escaped and is unescaped
    // here; a failed unescape gives an empty string.
    std::string blob(int c) const override {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(
            reinterpret_cast<const unsigned char *>(PQgetvalue(r_, row_, c)), &length);
        if (bytes == nullptr)
            return {};
        std::string out(reinterpret_cast<const char *>(bytes), length);
        PQfreemem(bytes);
        return out;
    }

private:
    const PGresult *r_;
    int row_;
};

} // namespace

PGconn *PostgresConnection::connect(const std::string &url, std::string &error) {
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    // Our defaults first: what the URL itself says overrides them.
    const char *keys[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
    const char *values[] = {timeout.c_str(), "UTF8", url.c_str(), nullptr};
    // The final argument makes libpq read the dbname value as a whole connection string, which is
    // how the URL's own settings take over from the keys before it.
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (conn == nullptr) {
        error = "out of memory connecting to the database server";
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = "cannot reach the database server: " + Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, Quiet, nullptr);
    return conn;
}

std::unique_ptr<PostgresConnection> PostgresConnection::open(const std::string &url,
                                                             std::string &error) {
    PGconn *conn = connect(url, error);
    if (conn == nullptr)
        return nullptr;
    return std::unique_ptr<PostgresConnection>(new PostgresConnection(conn, url));
}

PostgresConnection::~PostgresConnection() {
    PQfinish(conn_);
}

bool PostgresConnection::lost() const {
    return conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK;
}

// A connection still OK is kept; otherwise the old one is freed and a new one made from the saved
// URL, with the reason left in error_ when that fails.
bool PostgresConnection::reconnect() {
    if (!lost())
        return true;
    PQfinish(conn_);
    conn_ = connect(url_, error_);
    return conn_ != nullptr;
}

bool PostgresConnection::run(const std::string &sql, const std::vector<SqlValue> &params,
                             const RowHandler &onRow) {
    if (conn_ == nullptr) {
        error_ = "not connected to the database server";
        return false;
    }
    const size_t n = params.size();
    // texts is sized up front and never resized, so the c_str pointers taken into it stay valid
    // for the call.
    std::vector<std::string> texts(n);
    std::vector<const char *> values(n, nullptr);
    std::vector<int> lengths(n, 0), formats(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const SqlValue &v = params[i];
        if (std::holds_alternative<SqlNull>(v))
            continue;
        if (auto *k = std::get_if<long long>(&v)) {
            texts[i] = std::to_string(*k);
        } else if (auto *d = std::get_if<double>(&v)) {
            char buf[40];
            // Seventeen significant digits read back as the same double: 1550.1 is sent as
            // 1550.0999999999999.
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            texts[i] = buf;
        } else if (auto *t = std::get_if<std::string>(&v)) {
            values[i] = t->c_str();
            continue;
        } else if (auto *b = std::get_if<SqlBlob>(&v)) {
            values[i] = b->bytes.data();
            lengths[i] = static_cast<int>(b->bytes.size());
            // Blobs go in binary format with an explicit length, so zero bytes inside them
            // survive.
            formats[i] = 1;
            continue;
        }
        values[i] = texts[i].c_str();
    }
    PGresult *r = PQexecParams(conn_, sql.c_str(), static_cast<int>(n), nullptr, values.data(),
                               lengths.data(), formats.data(), 0);
    std::unique_ptr<PGresult, void (*)(PGresult *)> guard(r, PQclear);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // A null result, or a result with an empty message, falls back to the connection's
        // message.
        error_ = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        if (error_.empty())
            error_ = Trimmed(PQerrorMessage(conn_));
        return false;
    }
    if (onRow)
        for (int row = 0; row < PQntuples(r); ++row)
            onRow(PgRow(r, row));
    const char *affected = PQcmdTuples(r);
    // PQcmdTuples gives the row count from the command tag, for example 1 after inserting one row
    // and 0 when ON CONFLICT DO NOTHING skipped it; commands without a count give an empty string,
    // read as 0.
    changes_ = affected && *affected ? std::strtoll(affected, nullptr, 10) : 0;
    return true;
}

} // namespace station::store
