/*
 * Opens a serial device at one of a fixed set of baud rates, takes it for exclusive use and puts
 * it in raw mode, remembering the termios settings it found so that Close can put them back. Open
 * must succeed before anything else does work: every other method checks fd_ and does nothing, or
 * fails, while it is -1. Reads never wait, since the descriptor is non-blocking and VMIN and VTIME
 * are zero. Write instead keeps going with poll until every byte is out or one deadline for the
 * whole call has passed.
 */
#include "link/posix_serial_port.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumavo {

namespace {

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};

// Only these rates can be set: any other baudRate makes Open fail before the device is touched.
constexpr BaudEntry kBaudTable[] = {
    {9600, B9600},       {19200, B19200},     {38400, B38400},   {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800}, {921600, B921600},
    {1000000, B1000000}, {2000000, B2000000},
};

bool LookUpBaud(uint32_t rate, speed_t &code) {
    for (const auto &e : kBaudTable) {
        if (e.rate == rate) {
            code = e.code;
            return true;
        }
    }
    return false;
}

// Sizes 5 to 7 get their own flag; any other value, 8 included, gives CS8.
tcflag_t ByteSizeFlag(uint8_t bits) {
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

bool PosixSerialPort::Open(const std::string &path, const LineSettings &settings) {
    // Reopening first closes the old descriptor and restores its settings.
    Close();
    speed_t speed;
    if (!LookUpBaud(settings.baudRate, speed))
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios saved{};
    // TIOCEXCL makes later opens of the device by other processes fail, so a busy port is refused
    // here.
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return false;
    }
    // Raw means raw: the frames carry 0x0D, 0x0A, 0x11 and 0x13 as data.
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    raw.c_cflag |= CLOCAL | CREAD | ByteSizeFlag(settings.byteSize);
    // Parity 1 sets odd, 2 sets even, and any other value leaves parity off.
    if (settings.parity == 1)
        raw.c_cflag |= PARENB | PARODD;
    else if (settings.parity == 2)
        raw.c_cflag |= PARENB;
    if (settings.stopBits == 2)
        raw.c_cflag |= CSTOPB;
    // With both zero, read returns at once with whatever is queued, possibly nothing.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    cfsetispeed(&raw, speed);
    cfsetospeed(&raw, speed);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        ::close(fd);
        return false;
    }
    // Drops bytes that were queued before the new settings took effect.
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    // The saved settings are kept only once the whole setup has succeeded, so Close never restores
    // from a half-opened port.
    saved_ = saved;
    haveSaved_ = true;
    return true;
}

void PosixSerialPort::Close() {
    if (fd_ < 0)
        return;
    // Order matters: the original settings go back, DTR drops, then queued bytes are discarded
    // before the descriptor closes.
    if (haveSaved_)
        tcsetattr(fd_, TCSANOW, &saved_);
    SetDtr(false);
    tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
    haveSaved_ = false;
}

int PosixSerialPort::BytesWaiting() const {
    int waiting = 0;
    // A closed port or a failed ioctl reads as 0, the same as an empty queue.
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

long PosixSerialPort::ReadAvailable(uint8_t *buffer, size_t n) {
    if (fd_ < 0)
        return -1;
    while (true) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR)
            continue;
        // EAGAIN means nothing is waiting and gives 0; other errors give -1.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool PosixSerialPort::Write(const uint8_t *data, size_t n, std::chrono::milliseconds timeout) {
    if (fd_ < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t done = 0;
    // Partial writes advance done and try again at once; only a full output queue waits, in poll,
    // for the time left before the single deadline. An interrupted poll simply loops.
    while (done < n) {
        const ssize_t put = ::write(fd_, data + done, n - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
    }
    return true;
}

void PosixSerialPort::Purge() {
    if (fd_ >= 0)
        tcflush(fd_, TCIOFLUSH);
}

void PosixSerialPort::SetDtr(bool on) {
    if (fd_ < 0)
        return;
    // A pseudo-terminal has no modem lines (ENOTTY/EINVAL): nothing to raise there.
    int line = TIOCM_DTR;
    // The ioctl result is ignored.
    ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

} // namespace lumavo
