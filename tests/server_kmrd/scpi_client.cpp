/*
 * Wraps one loopback TCP socket for the tests: the constructor connects, send writes the whole
 * string, and every read goes through fill, which appends received bytes to buffer_. Bytes beyond
 * what a call returns stay in buffer_, so the next readLine or readBlock starts from them rather
 * than from the socket. Each read works out its deadline once and passes it to every fill, so
 * repeated waits share one time budget. Once close has set fd_ to -1, later sends and reads fail
 * at once.
 */
#include "scpi_client.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kmrtest {

ScpiClient::ScpiClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket or connect leaves fd_ at -1 through close(), so connected() is false and
    // every later send or read returns false or nothing.
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close();
        return;
    }
    int one = 1;
    // Small commands go out at once instead of being held back for coalescing; a failure here is
    // ignored.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

ScpiClient::~ScpiClient() {
    close();
}

void ScpiClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool ScpiClient::send(const std::string &bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a peer-closed socket return an error instead of raising
        // SIGPIPE; the loop covers partial writes.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

bool ScpiClient::fill(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    // Under one millisecond left truncates to zero and counts as expired, so no poll is made.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    // Zero from recv means the peer closed; it is treated like a time-out.
    if (n <= 0)
        return false;
    buffer_.append(buf, static_cast<size_t>(n));
    return true;
}

std::optional<std::string> ScpiClient::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A line already in buffer_ is returned without touching the socket, so a second reply
        // that came in the same recv is not lost.
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (!fill(deadline))
            return std::nullopt;
    }
}

std::optional<std::string> ScpiClient::readBlock(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buffer_.size() < 2)
        if (!fill(deadline))
            return std::nullopt;
    // Only the definite form is accepted; on any mismatch the buffered bytes are left in place.
    if (buffer_[0] != '#' || buffer_[1] < '1' || buffer_[1] > '9')
        return std::nullopt;
    const size_t digits = static_cast<size_t>(buffer_[1] - '0');
    while (buffer_.size() < 2 + digits)
        if (!fill(deadline))
            return std::nullopt;
    const size_t length = std::stoul(buffer_.substr(2, digits));
    // For "#15hello\n": one length digit, length 5, total 2+1+5+1 = 9, so "hello" is returned and
    // 9 bytes are erased.
    const size_t total = 2 + digits + length + 1; // and the LF
    while (buffer_.size() < total)
        if (!fill(deadline))
            return std::nullopt;
    if (buffer_[total - 1] != '\n')
        return std::nullopt;
    std::string block = buffer_.substr(2 + digits, length);
    buffer_.erase(0, total);
    return block;
}

std::string ScpiClient::query(const std::string &command, std::chrono::milliseconds timeout) {
    if (!send(command + "\n"))
        return "<send failed>";
    // Placeholder text instead of nullopt lets tests compare replies with EXPECT_EQ and see the
    // failure in the message.
    return readLine(timeout).value_or("<no reply>");
}

bool ScpiClient::closedByServer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        // Any data received is discarded; only a recv of zero or an error ends the wait with true.
        if (n <= 0)
            return true;
    }
    return true;
}

} // namespace kmrtest
