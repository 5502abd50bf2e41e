/*
 * Starts a helper program with its standard output on a pipe, reads that pipe until a chosen
 * marker line appears, and later stops the program. StartAnnouncingChild returns the pid and the
 * pipe's read end. AwaitAnnouncement reads from that end and keeps unread text between calls in
 * the caller's pending string. TerminateChild reaps the process.
 */
#include "announcing_child.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kmrtest {

AnnouncingChild StartAnnouncingChild(std::vector<std::string> argv, const std::string &errPath) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends from passing into the exec'd program. The dup2 below gives
    // the child a copy of the write end as stdout without that flag, so only that copy survives
    // exec.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1) // the test died before prctl took hold
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        if (!errPath.empty()) {
            const int log = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0)
                dup2(log, STDERR_FILENO);
        }
        std::vector<char *> cargv;
        for (auto &a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    // Closing the parent's write end lets read see end of file once the child, and anything that
    // inherited its stdout, closes it.
    close(out[1]);
    return {pid, out[0]};
}

Announcement AwaitAnnouncement(int fd, std::string_view marker,
                               std::chrono::steady_clock::time_point deadline, std::string &pending,
                               std::string &line) {
    while (true) {
        // The marker counts only if it starts before the first newline, that is, within the
        // current line. For example, pending "a\nkmrsim ready 7\nb" drops "a", sets line to
        // "kmrsim ready 7" and leaves "b".
        for (size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            const size_t at = pending.find(marker);
            const bool heard = at != std::string::npos && at < nl;
            if (heard)
                line = pending.substr(at, nl - at);
            pending.erase(0, nl + 1);
            if (heard)
                return Announcement::Heard;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Announcement::TimedOut;
        pollfd p{fd, POLLIN, 0};
        // Timeouts and interrupted polls go back to the deadline check above.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return Announcement::Ended;
        pending.append(buf, static_cast<size_t>(n));
    }
}

int TerminateChild(pid_t pid, std::chrono::milliseconds grace) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (true) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0)
            return status;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace kmrtest
