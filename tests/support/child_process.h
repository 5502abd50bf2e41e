// A program run by a test as a user runs it: its own standard output and error (kept in
// files, so a full pipe never blocks it), an exit code, signals on demand, and a time limit
// after which it is killed and the test fails instead of hanging.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kmrtest {

class ChildProcess {
public:
    // Starts argv[0] with the arguments after it; env entries "NAME=value" are added to
    // this process's environment. Throws std::runtime_error when it cannot start.
    explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const;
    // Waits for the exit; false when limit passed first (still running; the destructor
    // kills what is left).
    bool wait(std::chrono::milliseconds limit);
    // After wait(): the exit code, or 128 + signal when a signal ended it.
    int exitCode() const { return exitCode_; }
    std::string out() const;
    std::string err() const;
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::string dir_;
};

struct CommandResult {
    int exitCode = -1; // -1: did not end within the limit
    std::string out, err;
    std::chrono::milliseconds elapsed{0};
};

// Runs a program to its end (killed after limit).
CommandResult RunCommand(std::vector<std::string> argv, std::vector<std::string> env = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace kmrtest
