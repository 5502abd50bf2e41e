// SqlConnection over libpq: text parameters (binary for blobs), UTF-8 client encoding, a
// short connect time-out so that an unreachable server turns into a spooled measurement
// instead of a hang.
#pragma once

#include "sql_connection.h"

#include <memory>

typedef struct pg_conn PGconn;

namespace station::store {

class PostgresConnection : public SqlConnection {
public:
    // Connects to a postgresql:// URL; nullptr with `error` set when the server does not
    // answer (or refuses).
    static std::unique_ptr<PostgresConnection> open(const std::string &url, std::string &error);
    ~PostgresConnection() override;

    Dialect dialect() const override { return Dialect::Postgres; }
    bool run(const std::string &sql, const std::vector<SqlValue> &params = {},
             const RowHandler &onRow = {}) override;
    long long changes() const override { return changes_; }
    const std::string &error() const override { return error_; }
    bool lost() const override;
    bool reconnect() override;

private:
    PostgresConnection(PGconn *conn, std::string url) : conn_(conn), url_(std::move(url)) {}
    static PGconn *connect(const std::string &url, std::string &error);
    PGconn *conn_ = nullptr;
    std::string url_;
    long long changes_ = 0;
    std::string error_;
};

inline constexpr int kConnectTimeoutSeconds = 3;

} // namespace station::store
