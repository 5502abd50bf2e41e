/*
 * Starts the server binary as a child with port 0 and the given arguments, then waits up to 30 s
 * for its listening announcement; the text after the announcement's last colon is the port it
 * chose. running reaps an exited child without blocking, and stop terminates the child and reports
 * its exit code.
 */
#include "kmrd_process.h"

#include "announcing_child.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kmrtest {

KmrdProcess::KmrdProcess(const std::string &logPath, std::vector<std::string> args)
    : logPath_(logPath) {
    std::vector<std::string> argv{KMRD_PATH, "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    const AnnouncingChild child = StartAnnouncingChild(std::move(argv), logPath_);
    pid_ = child.pid;
    std::string pending;
    const auto heard = AwaitAnnouncement(
        child.outFd, "kmrd listening on ",
        std::chrono::steady_clock::now() + std::chrono::seconds(30), pending, line_);
    close(child.outFd);
    if (heard != Announcement::Heard) {
        // The child is stopped before throwing, so a failed start leaves no process behind, and
        // the message carries the log written up to then.
        stop();
        throw std::runtime_error("kmrd did not start listening:\n" + log());
    }
    port_ = std::stoi(line_.substr(line_.rfind(':') + 1));
}

KmrdProcess::~KmrdProcess() {
    stop();
}

std::string KmrdProcess::log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool KmrdProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once the child is reaped its pid is forgotten, so stop never signals a number the system
        // may since have handed to another process.
        pid_ = -1;
        return false;
    }
    return true;
}

int KmrdProcess::stop() {
    if (pid_ <= 0)
        return -1;
    const int status = TerminateChild(pid_, std::chrono::seconds(20));
    pid_ = -1;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kmrtest
