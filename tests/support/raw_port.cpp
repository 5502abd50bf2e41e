/*
 * Acts as the test's end of a serial line. ModuleFrame builds a frame, and RawPort writes frames
 * and reads reply frames over a raw, nonblocking tty with deadlines. readReply builds on
 * readBytes: it skips bytes until the start byte, reads a six-byte header, then reads the body and
 * checksum that the header's count asks for. Along the way, readBytes records the longest pause
 * between arriving chunks.
 */
#include "raw_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace kmrtest {

Bytes ModuleFrame(const std::string &word, const std::vector<uint16_t> &words) {
    Bytes b;
    b.reserve(word.size() + 5 + 2 * words.size());
    b.push_back(0xAA);
    for (char c : word)
        b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(words.size() >> 8));
    b.push_back(static_cast<uint8_t>(words.size()));
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w >> 8));
        b.push_back(static_cast<uint8_t>(w));
    }
    // The checksum adds every byte after the start byte and is kept as 16 bits, high byte first.
    // For example, words {0x0102} add 0x00 and 0x01 (the count) and 0x01 and 0x02 to the sum of
    // the word's bytes.
    unsigned sum = 0;
    for (size_t i = 1; i < b.size(); ++i)
        sum += b[i];
    b.push_back(static_cast<uint8_t>(sum >> 8));
    b.push_back(static_cast<uint8_t>(sum));
    return b;
}

RawPort::RawPort(const std::string &path) {
    // O_NONBLOCK makes every read and write return at once; poll does the waiting, so the
    // deadlines hold.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B921600);
    cfsetospeed(&t, B921600);
    tcsetattr(fd_, TCSANOW, &t);
    // Discards any bytes queued before the test started.
    tcflush(fd_, TCIOFLUSH);
}

RawPort::~RawPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

void RawPort::send(const Bytes &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        } else {
            // A full output buffer, or a write of zero bytes, waits up to 100 ms for room and then
            // retries.
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

Bytes RawPort::readBytes(size_t n, std::chrono::milliseconds timeout) {
    Bytes out;
    const auto deadline = Clock::now() + timeout;
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        uint8_t buf[8192];
        // Asking for no more than the remaining count leaves later bytes, such as the next frame,
        // in the port.
        ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
        if (r > 0) {
            auto now = Clock::now();
            if (lastArrival_ != Clock::time_point{}) {
                auto gap =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - lastArrival_);
                longestGap_ = std::max(longestGap_, gap);
            }
            lastArrival_ = now;
            out.insert(out.end(), buf, buf + r);
        }
    }
    return out;
}

RawReply RawPort::readReply(std::chrono::milliseconds timeout) {
    longestGap_ = std::chrono::milliseconds(0);
    lastArrival_ = {};
    const auto deadline = Clock::now() + timeout;
    // At least 1 ms, so a stage reached after the deadline still polls once instead of failing
    // without reading.
    auto left = [&] {
        return std::max(
            std::chrono::milliseconds(1),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    RawReply r;
    while (true) {
        Bytes b = readBytes(1, left());
        if (b.empty())
            throw std::runtime_error("no reply");
        if (b[0] == 0xAA)
            break;
        r.noiseBefore.push_back(b[0]);
    }
    Bytes head = readBytes(6, left());
    if (head.size() != 6)
        throw std::runtime_error("short header");
    r.word.assign(head.begin(), head.begin() + 4);
    r.count = static_cast<uint16_t>(head[4] << 8 | head[5]);
    // For example, a count of 3 needs 8 more bytes: six body bytes and two checksum bytes.
    Bytes rest = readBytes(2u * r.count + 2, left());
    if (rest.size() != 2u * r.count + 2)
        throw std::runtime_error("short body");
    r.body.assign(rest.begin(), rest.end() - 2);
    for (size_t i = 0; i + 1 < r.body.size(); i += 2)
        r.words.push_back(static_cast<uint16_t>(r.body[i] << 8 | r.body[i + 1]));
    r.checksum = static_cast<uint16_t>(rest[rest.size() - 2] << 8 | rest.back());
    unsigned sum = 0;
    for (uint8_t x : head)
        sum += x;
    for (uint8_t x : r.body)
        sum += x;
    // This matches ModuleFrame's rule: the four word bytes, the two count bytes and the body, cut
    // to 16 bits.
    r.checksumOk = static_cast<uint16_t>(sum) == r.checksum;
    return r;
}

std::optional<RawReply> RawPort::receive(std::chrono::milliseconds timeout) {
    try {
        return readReply(timeout);
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

} // namespace kmrtest
