// A kmrd process for one test, on a free loopback port (--port 0), against the COM folder
// in KMR_COM_DIR. Its log goes to a file; stop() ends it with SIGTERM and gives the status.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kmrtest {

class KmrdProcess {
public:
    // Throws std::runtime_error when kmrd does not report that it listens.
    KmrdProcess(const std::string &logPath, std::vector<std::string> args);
    ~KmrdProcess();
    KmrdProcess(const KmrdProcess &) = delete;
    KmrdProcess &operator=(const KmrdProcess &) = delete;

    int port() const { return port_; }
    const std::string &listeningLine() const { return line_; }
    std::string log() const;
    bool running();
    // SIGTERM, then the exit code (-1 when it had to be killed or died of a signal).
    int stop();

private:
    std::string logPath_;
    std::string line_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace kmrtest
