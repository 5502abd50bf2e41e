/*
 * Starts a private PostgreSQL server for tests and hands out connection URLs for new databases on
 * it. The constructor makes a temporary folder, runs initdb into its data folder and starts the
 * server. start and stop run and end the server over the same data and socket folder, so a test
 * can restart it. createDatabase numbers each new database within the object. Spawn runs the
 * server programs as the postgres user when the tests run as root. The destructor stops the server
 * before it deletes the folder.
 */
#include "postgres_cluster.h"

#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kmrtest {

namespace {

std::string ServerBinary(const std::string &name) {
    glob_t g{};
    const std::string pattern = "/usr/lib/postgresql/*/bin/" + name;
    std::string found;
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0)
        found = g.gl_pathv[g.gl_pathc - 1]; // the newest version
    // glob returns its matches sorted, and the last match is taken.
    globfree(&g);
    if (found.empty())
        throw std::runtime_error("no " + name + " under /usr/lib/postgresql (postgresql-15)");
    return found;
}

// A port nobody listens on now; it only names the socket file in our private folder.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // If any step fails, 5432 is used.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 5432;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// Runs argv as the postgres user (when root); `dieWithUs` makes it end with this process.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &logPath, bool dieWithUs) {
    const passwd *pw = geteuid() == 0 ? getpwnam("postgres") : nullptr;
    if (geteuid() == 0 && pw == nullptr)
        throw std::runtime_error("no postgres user to run the server as");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The group is set first, because after setuid the process can no longer change it. Exit
        // code 126 marks that failure.
        if (pw != nullptr && (setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0))
            _exit(126);
        // After the user change, which clears it. SIGINT is a fast shutdown.
        if (dieWithUs) {
            prctl(PR_SET_PDEATHSIG, SIGINT);
            // If the parent ended before prctl took effect, the child has been reparented, so it
            // exits instead of running without an owner.
            if (getppid() != parent)
                _exit(127);
        }
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

PostgresCluster::PostgresCluster() {
    char name[] = "/tmp/lumavo-pg.XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    dir_ = name;
    socketDir_ = dir_ + "/socket";
    std::filesystem::create_directory(socketDir_);
    if (geteuid() == 0) {
        const passwd *pw = getpwnam("postgres");
        // The postgres user must own both folders: initdb writes the data folder under dir_, and
        // the server creates its socket in socketDir_.
        if (pw == nullptr || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
            chown(socketDir_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + dir_ + " to the postgres user");
    }
    port_ = FreePort();
    // trust authentication lets the URLs connect without a password. --no-sync skips disk flushes,
    // which a throw-away cluster does not need.
    const pid_t init = Spawn({ServerBinary("initdb"), "-D", dir_ + "/data", "-A", "trust", "-U",
                              "postgres", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"},
                             dir_ + "/initdb.log", true);
    int status = 0;
    waitpid(init, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("initdb failed:\n" + ReadFile(dir_ + "/initdb.log"));
    start();
}

PostgresCluster::~PostgresCluster() {
    if (pid_ > 0)
        stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string PostgresCluster::url(const std::string &database) const {
    return "postgresql:///" + database + "?host=" + socketDir_ + "&port=" + std::to_string(port_) +
           "&user=postgres";
}

void PostgresCluster::start() {
    if (pid_ > 0)
        return;
    // An empty listen_addresses turns TCP off, so clients reach the server only through the socket
    // in socketDir_.
    pid_ = Spawn({ServerBinary("postgres"), "-D", dir_ + "/data", "-k", socketDir_, "-p",
                  std::to_string(port_), "-c", "listen_addresses=", "-c", "max_connections=50"},
                 dir_ + "/server.log", true);
    const std::string conninfo =
        "host=" + socketDir_ + " port=" + std::to_string(port_) + " user=postgres dbname=postgres";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // PQping is polled every 20 ms. Reaping the server here catches a crash during startup instead
    // of waiting out the full 30 s.
    while (PQping(conninfo.c_str()) != PQPING_OK) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the server stopped:\n" + ReadFile(dir_ + "/server.log"));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("the server did not answer in 30 s:\n" +
                                     ReadFile(dir_ + "/server.log"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void PostgresCluster::stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGINT); // fast shutdown: clients are cut off, nothing half-written stays
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string PostgresCluster::createDatabase() {
    // The counter gives results_1, results_2 and so on, so names never repeat within one cluster
    // object.
    const std::string name = "results_" + std::to_string(++databases_);
    const std::string conninfo =
        "host=" + socketDir_ + " port=" + std::to_string(port_) + " user=postgres dbname=postgres";
    PGconn *c = PQconnectdb(conninfo.c_str());
    PGresult *r = PQexec(c, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // The message is copied before PQfinish, which frees the connection that holds it.
    const std::string error = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!ok)
        throw std::runtime_error("CREATE DATABASE failed: " + error);
    return url(name);
}

} // namespace kmrtest
