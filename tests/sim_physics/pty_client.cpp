/*
 * Opens a terminal device in raw mode and exchanges checksummed frames over it. Each frame is
 * 0xAA, a four-byte command word, a big-endian word count, big-endian words, then the low 16 bits
 * of the sum of every byte after 0xAA, high byte first. send builds and writes one whole frame.
 * receive collects bytes in buffer_ until a full frame is there, so bytes past one frame wait for
 * the next call.
 */
#include "pty_client.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace physicstest {

PtyClient::PtyClient(const std::string &path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    termios t{};
    tcgetattr(fd_, &t);
    // Raw mode stops the line discipline from echoing or rewriting bytes, which would break
    // lengths and checksums.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
}

PtyClient::~PtyClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

void PtyClient::send(const std::string &word, const std::vector<uint16_t> &words) {
    std::vector<uint8_t> f{0xAA};
    f.insert(f.end(), word.begin(), word.end());
    f.push_back(static_cast<uint8_t>(words.size() >> 8));
    f.push_back(static_cast<uint8_t>(words.size()));
    for (uint16_t w : words) {
        f.push_back(static_cast<uint8_t>(w >> 8));
        f.push_back(static_cast<uint8_t>(w));
    }
    unsigned sum = 0;
    for (size_t i = 1; i < f.size(); ++i)
        sum += f[i];
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(static_cast<uint8_t>(sum));
    size_t done = 0;
    // Loops until every byte is written, retrying on EINTR and EAGAIN.
    while (done < f.size()) {
        ssize_t n = ::write(fd_, f.data() + done, f.size() - done);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("write failed");
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

std::optional<RawFrame> PtyClient::receive(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (buffer_.size() >= 7) {
            const size_t n = static_cast<size_t>(buffer_[5] << 8 | buffer_[6]);
            // The frame is 1 + 4 + 2 header bytes, two per word and 2 checksum bytes; for example,
            // two words make 13 bytes.
            const size_t total = 9 + 2 * n;
            if (buffer_.size() >= total) {
                RawFrame f;
                f.word.assign(buffer_.begin() + 1, buffer_.begin() + 5);
                unsigned sum = 0;
                for (size_t i = 1; i < total - 2; ++i)
                    sum += buffer_[i];
                for (size_t i = 0; i < n; ++i)
                    f.words.push_back(
                        static_cast<uint16_t>(buffer_[7 + 2 * i] << 8 | buffer_[8 + 2 * i]));
                f.checksumOk = (sum & 0xFFFF) ==
                               static_cast<unsigned>(buffer_[total - 2] << 8 | buffer_[total - 1]);
                // Only the consumed frame is dropped, and any bytes after it stay for the next
                // call.
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
                return f;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // On timeout a partly received frame stays in buffer_, and poll never waits past the
        // deadline.
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
            uint8_t buf[8192];
            ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got > 0)
                buffer_.insert(buffer_.end(), buf, buf + got);
        }
    }
}

} // namespace physicstest
