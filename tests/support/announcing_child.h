// A program a test starts that announces on its standard output when it is ready (a
// simulator's ready line, a server's listening line). The child dies with the test, so a
// crashed test never leaves it holding ctest's output pipe.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kmrtest {

struct AnnouncingChild {
    pid_t pid = -1;
    int outFd = -1; // read end of the child's standard output
};

// Starts argv[0]; standard error goes to errPath when one is given. Throws
// std::runtime_error when it cannot start.
AnnouncingChild StartAnnouncingChild(std::vector<std::string> argv,
                                     const std::string &errPath = {});

enum class Announcement { Heard, Ended, TimedOut };

// Reads fd until a line holding marker arrives; line gets it from the marker to the line's
// end. Earlier lines are dropped; what was read after the line stays in pending.
Announcement AwaitAnnouncement(int fd, std::string_view marker,
                               std::chrono::steady_clock::time_point deadline, std::string &pending,
                               std::string &line);

// SIGTERM, and SIGKILL when grace passes; the status as waitpid gives it, or -1 when the
// child had to be killed.
int TerminateChild(pid_t pid, std::chrono::milliseconds grace);

} // namespace kmrtest
