#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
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
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> argv{KMRSIM_PATH, "--com-dir", comDir_};
    argv.insert(argv.end(), args.begin(), args.end());

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A test that crashes must not leave its simulator behind: it would keep ctest's
        // output pipe open and hang the run.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1)
            _exit(127);
        dup2(pipeFds[1], STDOUT_FILENO);
        std::vector<char *> cargv;
        for (auto &a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    stdoutFd_ = pipeFds[0];

    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    while (true) {
        auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (line.rfind("kmrsim ready", 0) == 0) {
                readyLine_ = line;
                break;
            }
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stop();
            throw std::runtime_error("kmrsim did not report ready");
        }
        pollfd p{stdoutFd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[512];
        ssize_t n = read(stdoutFd_, buf, sizeof buf);
        if (n <= 0) {
            stop();
            throw std::runtime_error("kmrsim exited before it was ready");
        }
        pending_.append(buf, static_cast<size_t>(n));
    }
    setenv("KMR_COM_DIR", comDir_.c_str(), 1);
}

std::string SimProcess::output() {
    if (stdoutFd_ >= 0) {
        pollfd p{stdoutFd_, POLLIN, 0};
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
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (true) {
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || r < 0)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }
    if (stdoutFd_ >= 0) {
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

TempComDir::TempComDir() : path_(makeTempDir()) { setenv("KMR_COM_DIR", path_.c_str(), 1); }

TempComDir::~TempComDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace kmrtest
