// The peer's end of a simulated serial line in a test: raw termios, whole-frame writes and
// reads with deadlines, and the arrival time of every chunk so pauses can be measured.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes frame(const std::string &word, const std::vector<uint16_t> &words);

struct Reply {
    std::string word;
    uint16_t count = 0;
    Bytes body; // 2N bytes after N
    uint16_t checksum = 0;
    bool checksumOk = false;
    Bytes noiseBefore; // bytes skipped before the start byte
    uint16_t wordAt(size_t i) const {
        return static_cast<uint16_t>(body[2 * i] << 8 | body[2 * i + 1]);
    }
};

class RawClient {
public:
    explicit RawClient(const std::string &path);
    ~RawClient();
    void send(const Bytes &bytes);
    // Up to n bytes, waiting at most timeout in all.
    Bytes readBytes(size_t n, std::chrono::milliseconds timeout);
    // One reply frame; throws std::runtime_error when it is not complete in time.
    Reply readReply(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    Reply exchange(const std::string &word, const std::vector<uint16_t> &words) {
        send(frame(word, words));
        return readReply();
    }
    // Largest gap between two arrivals in the last readBytes/readReply.
    std::chrono::milliseconds longestGap() const { return longestGap_; }

private:
    int fd_ = -1;
    std::chrono::milliseconds longestGap_{0};
    Clock::time_point lastArrival_{};
};

} // namespace simtest
