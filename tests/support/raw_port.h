// The peer's end of a module or laser line in a test: raw termios, whole-frame writes and
// reads with deadlines, and the arrival time of every chunk so pauses can be measured. Its
// frame coding is the tests' own, shared with neither the library nor kmrsim.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kmrtest {

using Bytes = std::vector<uint8_t>;

// A module frame: start byte, word, N, N words, checksum.
Bytes ModuleFrame(const std::string &word, const std::vector<uint16_t> &words);

struct RawReply {
    std::string word;
    uint16_t count = 0;
    Bytes body;                  // 2N bytes after N
    std::vector<uint16_t> words; // the same body as N words
    uint16_t checksum = 0;
    bool checksumOk = false;
    Bytes noiseBefore; // bytes skipped before the start byte
    uint16_t wordAt(size_t i) const { return words.at(i); }
};

class RawPort {
public:
    using Clock = std::chrono::steady_clock;

    explicit RawPort(const std::string &path); // throws std::runtime_error
    ~RawPort();
    RawPort(const RawPort &) = delete;
    RawPort &operator=(const RawPort &) = delete;

    void send(const Bytes &bytes);
    void send(const std::string &word, const std::vector<uint16_t> &words) {
        send(ModuleFrame(word, words));
    }
    // Up to n bytes, waiting at most timeout in all.
    Bytes readBytes(size_t n, std::chrono::milliseconds timeout);
    // One reply frame; throws std::runtime_error when it is not complete in time.
    RawReply readReply(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // One reply frame, or nothing when none completes in time.
    std::optional<RawReply> receive(std::chrono::milliseconds timeout);
    RawReply exchange(const std::string &word, const std::vector<uint16_t> &words) {
        send(word, words);
        return readReply();
    }
    // Largest gap between two arrivals in the last readBytes/readReply.
    std::chrono::milliseconds longestGap() const { return longestGap_; }

private:
    int fd_ = -1;
    std::chrono::milliseconds longestGap_{0};
    Clock::time_point lastArrival_{};
};

} // namespace kmrtest
