/*
 * Runs kmrsim with a fresh communication folder, waits for its ready line on stdout, and points
 * KMR_COM_DIR at that folder for the rest of the test. SimProcess keeps the stdout text that
 * follows the ready line in pending_, and output adds to it. stop ends the process and closes the
 * pipe. TempComDir sets the variable to a new folder when no simulator runs.
 */
#include "sim_process.h"

#include "announcing_child.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace kmrtest {

namespace {

std::string makeTempDir() {
    char name[] = "/tmp/kmrcom.XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    return name;
}

} // namespace

SimProcess::SimProcess(std::vector<std::string> args, std::chrono::milliseconds readyTimeout) {
    comDir_ = makeTempDir();
    std::vector<std::string> argv{KMRSIM_PATH, "--com-dir", comDir_};
    argv.insert(argv.end(), args.begin(), args.end());
    const AnnouncingChild child = StartAnnouncingChild(std::move(argv));
    pid_ = child.pid;
    stdoutFd_ = child.outFd;
    // pending_ keeps whatever followed the ready line, so output starts from there.
    switch (AwaitAnnouncement(stdoutFd_, "kmrsim ready",
                              std::chrono::steady_clock::now() + readyTimeout, pending_,
                              readyLine_)) {
    case Announcement::Heard:
        break;
    case Announcement::Ended:
        stop();
        throw std::runtime_error("kmrsim exited before it was ready");
    case Announcement::TimedOut:
        stop();
        throw std::runtime_error("kmrsim did not report ready");
    }
    // Set only after the ready line, and in this process's environment, so code started afterwards
    // finds the same folder.
    setenv("KMR_COM_DIR", comDir_.c_str(), 1);
}

std::string SimProcess::output() {
    if (stdoutFd_ >= 0) {
        pollfd p{stdoutFd_, POLLIN, 0};
        // A zero timeout drains only what is already buffered, so output never waits for the
        // simulator.
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            ssize_t n = read(stdoutFd_, buf, sizeof buf);
            if (n <= 0)
                break;
            pending_.append(buf, static_cast<size_t>(n));
        }
    }
    return pending_;
}

int SimProcess::stop() {
    int status = 0;
    if (pid_ > 0) {
        status = TerminateChild(pid_, std::chrono::seconds(5));
        pid_ = -1;
    }
    if (stdoutFd_ >= 0) {
        // Collects the last output before the pipe closes.
        output();
        close(stdoutFd_);
        stdoutFd_ = -1;
    }
    return status;
}

SimProcess::~SimProcess() {
    stop();
    if (ownsDir_ && !comDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(comDir_, ec);
    }
}

TempComDir::TempComDir() : path_(makeTempDir()) {
    setenv("KMR_COM_DIR", path_.c_str(), 1);
}

TempComDir::~TempComDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace kmrtest
