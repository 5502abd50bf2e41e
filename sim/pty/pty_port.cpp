/*
 * Owns one pseudo-terminal: open makes it, sets the slave side raw, makes the master non-blocking
 * and links the slave under comDir as COMn; readSome and writeAll then work on the master. close
 * removes the link only while it still points at this pty and closes both descriptors; hangUp
 * closes the descriptors but leaves the link. Any failure inside open undoes what was done before
 * rethrowing.
 */
#include "pty/pty_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kmrsim {

namespace {

std::runtime_error sysError(const std::string &what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Raw in both directions: the frames carry 0x0D, 0x0A, 0x11, 0x13 and must pass untouched.
void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        throw sysError("tcgetattr");
    cfmakeraw(&t);
    // cfmakeraw already clears most of these; clearing them again names each translation that
    // would change frame bytes.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    // A read on the slave returns as soon as one byte is there, with no inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B921600);
    cfsetospeed(&t, B921600);
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        throw sysError("tcsetattr");
}

} // namespace

PtyPort::~PtyPort() {
    close();
}

void PtyPort::open(const std::string &comDir, int comNumber) {
    close();
    if (comNumber < 1)
        throw std::runtime_error("port number must be 1 or more");
    char slaveName[256] = {};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, slaveName, nullptr, nullptr) != 0)
        throw sysError("openpty");
    masterFd_ = master;
    slaveFd_ = slave;
    slavePath_ = slaveName;
    try {
        // Close-on-exec keeps child processes from holding the pty open.
        fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
        fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
        makeRaw(slaveFd_);
        int flags = fcntl(masterFd_, F_GETFL);
        // Non-blocking, so a write the peer does not drain returns EAGAIN and writeAll can run its
        // stall timer instead of hanging.
        if (flags < 0 || fcntl(masterFd_, F_SETFL, flags | O_NONBLOCK) != 0)
            throw sysError("fcntl O_NONBLOCK");

        std::error_code ec;
        std::filesystem::create_directories(comDir, ec);
        if (ec)
            throw std::runtime_error("cannot create " + comDir + ": " + ec.message());
        name_ = "COM" + std::to_string(comNumber);
        std::string link = comDir + "/" + name_;
        struct stat st {};
        // lstat, not stat, so a link whose target is gone is still found and replaced.
        if (lstat(link.c_str(), &st) == 0) {
            // Only a link (a stale one from a run that died) may be replaced, never a file.
            if (!S_ISLNK(st.st_mode))
                throw std::runtime_error(link + " exists and is not a link");
            if (unlink(link.c_str()) != 0)
                throw sysError("unlink " + link);
        }
        if (symlink(slavePath_.c_str(), link.c_str()) != 0)
            throw sysError("symlink " + link);
        linkPath_ = link;
    } catch (...) {
        // Closes whatever was opened so far and removes the link if it was already made.
        close();
        throw;
    }
}

void PtyPort::close() {
    if (!linkPath_.empty()) {
        // Remove the link only while it still points at our pty.
        char target[256] = {};
        // readlink does not end the name with a NUL, so only the n bytes it returned are compared.
        ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
        if (n > 0 && slavePath_ == std::string(target, static_cast<size_t>(n)))
            unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    if (masterFd_ >= 0)
        ::close(masterFd_);
    slaveFd_ = masterFd_ = -1;
}

ssize_t PtyPort::readSome(uint8_t *buf, size_t cap, std::chrono::milliseconds timeout) {
    if (masterFd_ < 0)
        return -1;
    pollfd p{masterFd_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    if (p.revents & (POLLERR | POLLNVAL))
        return -1;
    ssize_t n = ::read(masterFd_, buf, cap);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR || errno == EIO) ? 0 : -1;
    return n;
}

bool PtyPort::writeAll(const uint8_t *data, size_t n, std::chrono::milliseconds stallTimeout,
                       const std::atomic<bool> *stop) {
    if (masterFd_ < 0)
        return false;
    auto stallDeadline = std::chrono::steady_clock::now() + stallTimeout;
    size_t done = 0;
    while (done < n) {
        if (stop != nullptr && stop->load())
            return false;
        ssize_t w = ::write(masterFd_, data + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            // The deadline moves forward after each partial write, so stallTimeout measures time
            // without progress, not the length of the whole write.
            stallDeadline = std::chrono::steady_clock::now() + stallTimeout;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            stallDeadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{masterFd_, POLLOUT, 0};
        // Waits at most 50 ms at a time so a raised stop is seen promptly.
        poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 50)));
    }
    return true;
}

// Unlike close, linkPath_ stays set, so a later close still removes the link if it points at this
// pty.
void PtyPort::hangUp() {
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    if (masterFd_ >= 0)
        ::close(masterFd_);
    slaveFd_ = masterFd_ = -1;
}

void PtyPort::discardInput() {
    if (masterFd_ >= 0)
        tcflush(masterFd_, TCIFLUSH);
}

} // namespace kmrsim
