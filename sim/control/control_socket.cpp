/*
 * Runs the control socket on both ends. ControlServer::start checks for a live simulator at the
 * path, binds a fresh socket and starts a thread whose run loop waits on the listener and a stop
 * pipe. Each accepted client is served in turn: one line read, one reply written. stop wakes the
 * thread through the pipe, joins it, closes the descriptors and removes the socket file.
 * sendControlRequest is the client side and uses the same line helpers.
 */
#include "control/control_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kmrsim {

namespace {

// A request is one short line; anything longer is not one of ours.
constexpr size_t kMaxLineBytes = 512;
// A client that connects and says nothing must not hold the control for long.
constexpr int kClientWaitMs = 2000;

sockaddr_un addressOf(const std::string &path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path, so it may hold at most sizeof
    // sun_path - 1 bytes.
    if (path.size() >= sizeof addr.sun_path)
        throw std::runtime_error("control socket path too long (" + std::to_string(path.size()) +
                                 " bytes, at most " + std::to_string(sizeof addr.sun_path - 1) +
                                 "): " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

int connectTo(const std::string &path) {
    const sockaddr_un addr = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        const int e = errno;
        ::close(fd);
        throw std::runtime_error("no simulator answers at " + path + " (" + std::strerror(e) + ")");
    }
    return fd;
}

// A live server accepts this probe, reads end-of-file without a line and closes it without a
// reply.
bool someoneAnswers(const std::string &path) {
    try {
        ::close(connectTo(path));
        return true;
    } catch (const std::runtime_error &) {
        return false;
    }
}

// Reads up to the first line end before the deadline; false on time-out, error or EOF
// without a line.
bool readLine(int fd, std::string &line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    char buffer[256];
    // Gives up once 512 or more bytes have arrived with no line end; bytes after the first line
    // end are dropped.
    while (line.size() < kMaxLineBytes) {
        // The wait is recomputed from the deadline on each pass, so interrupted or partial reads
        // do not extend it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        line.append(buffer, static_cast<size_t>(n));
        const size_t end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end);
            return true;
        }
    }
    return false;
}

bool writeAll(int fd, const std::string &text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an EPIPE failure instead of a SIGPIPE;
        // partial sends loop until everything is out.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string controlSocketPath(const std::string &comDir, int modulePort) {
    // For example, "/tmp/com" and port 3 give "/tmp/com/kmrsim-COM3.ctl".
    return comDir + "/kmrsim-COM" + std::to_string(modulePort) + ".ctl";
}

void ControlServer::start(const std::string &path) {
    // Resolving the address first makes an overlong path fail before anything is probed or
    // removed.
    const sockaddr_un addr = addressOf(path);
    // A socket file nobody answers on is left over from a simulator that was killed.
    if (someoneAnswers(path))
        throw std::runtime_error("another simulator already answers at " + path);
    ::unlink(path.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // bind fails while a file exists at the path, which is why it is unlinked above.
    if (::bind(listenFd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        // The reason is taken before stop() closes descriptors, since that may change errno.
        const std::string reason = std::strerror(errno);
        stop();
        throw std::runtime_error("cannot listen at " + path + ": " + reason);
    }
    path_ = path;
    // The thread starts last, after every descriptor it polls is open.
    thread_ = std::thread([this] { run(); });
}

void ControlServer::stop() {
    if (thread_.joinable()) {
        const char wake = 1;
        (void)!::write(stopPipe_[1], &wake, 1);
        thread_.join();
    }
    // Closed only after the join, so the thread never polls a closed descriptor. Each is reset to
    // -1, so a second stop closes nothing.
    for (int *fd : {&listenFd_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

void ControlServer::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop pipe is checked before the listener, so a waiting client does not delay
        // shutdown.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Clients are served one at a time on this thread, so a silent one holds the others back
        // for up to kClientWaitMs.
        serve(client);
        ::close(client);
    }
}

void ControlServer::serve(int client) const {
    std::string request;
    // A client that sends no full line within the wait gets no reply; its connection is simply
    // closed.
    if (!readLine(client, request,
                  std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientWaitMs)))
        return;
    // The reply gets its line end here; a failed send is ignored.
    writeAll(client, commands_.handle(request) + "\n");
}

std::string sendControlRequest(const std::string &path, const std::string &request,
                               std::chrono::milliseconds timeout) {
    const int fd = connectTo(path);
    std::string reply;
    // The time-out counts from after the request is sent and covers only the reply.
    const bool ok = writeAll(fd, request + "\n") &&
                    readLine(fd, reply, std::chrono::steady_clock::now() + timeout);
    ::close(fd);
    if (!ok)
        throw std::runtime_error("no reply from the simulator at " + path);
    return reply;
}

} // namespace kmrsim
