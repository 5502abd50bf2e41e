/*
 * Forks and execs kmrsim with the COM folder, module port, a per-port truth file and --no-laser
 * ahead of the caller's arguments. It reads the child's stdout through a pipe until a complete
 * ready line arrives or 10 s pass. Destruction sends SIGTERM and reaps the child.
 */
#include "soak_sim.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace soak {

SoakSim::SoakSim(const std::string &comDir, int modulePort, const std::vector<std::string> &args) {
    std::vector<std::string> argv{KMRSIM_PATH,
                                  "--com-dir",
                                  comDir,
                                  "--module-port",
                                  std::to_string(modulePort),
                                  "--truth-out",
                                  comDir + "/truth-" + std::to_string(modulePort) + ".json",
                                  "--no-laser"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv;
    for (auto &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // O_CLOEXEC keeps both pipe ends out of other programs exec'd meanwhile; dup2 gives the child
    // a stdout without that flag.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // The soak's slot threads outlive their simulators; a crashed soak takes them along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], STDOUT_FILENO);
        execv(cargv[0], cargv.data());
        // Exit status 127 when execv fails; _exit skips the handlers and buffers the child
        // inherited from the parent.
        _exit(127);
    }
    close(fds[1]);
    stdoutFd_ = fds[0];
    if (pid_ < 0)
        return;

    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Requires the ready text and a buffer ending in a newline, so a line split across reads waits
    // for its rest. Empty seen never reaches back() because find fails first.
    while (seen.find("kmrsim ready") == std::string::npos || seen.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd p{stdoutFd_, POLLIN, 0};
        // A timeout or interrupted poll loops back to recheck the deadline; a read of 0 or less
        // means the child closed its output.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        seen.append(buffer, static_cast<size_t>(n));
    }
    ready_ = true;
}

SoakSim::~SoakSim() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (stdoutFd_ >= 0)
        close(stdoutFd_);
}

} // namespace soak
