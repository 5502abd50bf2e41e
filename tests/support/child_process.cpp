/*
 * Runs a program with stdin from /dev/null and stdout and stderr sent to files in a private
 * temporary folder. It then waits for the program within a time limit and reads those files back.
 * ChildProcess owns both the process and the folder: wait reaps the process and records the exit
 * code, and the destructor kills whatever still runs and removes the folder. RunCommand chains
 * these steps for a one-shot run.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kmrtest {

namespace {

std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env) {
    char name[] = "/tmp/kmrchild.XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    dir_ = name;
    const std::string outPath = dir_ + "/out", errPath = dir_ + "/err";
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // SIGKILL reaches the child when its parent dies, so it cannot outlive a crashed test.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        // Exit code 127, the same as for a failed execv, tells the parent the child could not set
        // up its files.
        if (out < 0 || err < 0 || in < 0)
            _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // putenv runs after fork, so the entries reach only the child and the program it execs.
        for (std::string &e : env)
            putenv(e.data());
        std::vector<char *> cargv;
        for (std::string &a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ChildProcess::signal(int sig) const {
    if (pid_ > 0)
        ::kill(pid_, sig);
}

bool ChildProcess::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_)
            break;
        if (r < 0)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Clearing pid_ keeps signal and the destructor from touching a pid the system may reuse.
    pid_ = -1;
    // For example, exit(3) gives 3, and a death by SIGKILL gives 128 + 9 = 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::string ChildProcess::out() const {
    return readFile(dir_ + "/out");
}

std::string ChildProcess::err() const {
    return readFile(dir_ + "/err");
}

CommandResult RunCommand(std::vector<std::string> argv, std::vector<std::string> env,
                         std::chrono::milliseconds limit) {
    const auto began = std::chrono::steady_clock::now();
    ChildProcess child(std::move(argv), std::move(env));
    CommandResult r;
    if (child.wait(limit))
        r.exitCode = child.exitCode();
    r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    // These files are read before child goes out of scope, because its destructor deletes the
    // folder that holds them.
    r.out = child.out();
    r.err = child.err();
    return r;
}

} // namespace kmrtest
