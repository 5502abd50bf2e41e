// A kmrsim process for one test: its own COM folder, its own options, stopped and
// cleaned up when the object goes away.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kmrtest {

class SimProcess {
public:
    // Starts kmrsim with `--com-dir <fresh temp dir>` plus args, waits for its ready line
    // and points KMR_COM_DIR at the folder. Throws std::runtime_error when it does not start.
    explicit SimProcess(std::vector<std::string> args = {},
                        std::chrono::milliseconds readyTimeout = std::chrono::seconds(10));
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    const std::string &comDir() const { return comDir_; }
    const std::string &readyLine() const { return readyLine_; }
    // Everything kmrsim printed on stdout after its ready line, read so far.
    std::string output();
    pid_t pid() const { return pid_; }
    // Sends SIGTERM and waits for the exit; returns the exit status (as waitpid gives it).
    int stop();

private:
    std::string comDir_;
    std::string readyLine_;
    std::string pending_;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    bool ownsDir_ = true;
};

// A fresh empty COM folder (no simulator); removed by the destructor.
class TempComDir {
public:
    TempComDir();
    ~TempComDir();
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace kmrtest
