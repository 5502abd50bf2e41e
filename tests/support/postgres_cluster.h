// A throw-away PostgreSQL cluster for one test program: initdb in a fresh temporary folder,
// the server on a private unix-socket folder only (no TCP), run as the `postgres` user when
// the tests run as root. The server dies with the test program, even when it crashes.
#pragma once

#include <string>
#include <sys/types.h>

namespace kmrtest {

class PostgresCluster {
public:
    // initdb and start; throws std::runtime_error with the server's log when it fails.
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // postgresql:// URL of a database of this cluster.
    std::string url(const std::string &database = "postgres") const;
    // A new empty database; returns its URL.
    std::string createDatabase();
    // Fast shutdown (clients are disconnected) and start again on the same socket.
    void stop();
    void start();
    bool running() const { return pid_ > 0; }

private:
    std::string dir_;
    std::string socketDir_;
    int port_ = 0;
    pid_t pid_ = -1;
    int databases_ = 0;
};

} // namespace kmrtest
