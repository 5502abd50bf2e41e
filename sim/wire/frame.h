// The frame both serial lines use: 0xAA, four ASCII letters, N (16 bits), N 16-bit words,
// and a 16-bit sum of every byte between the start byte and the sum. All big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmrsim::wire {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kStartByte = 0xAA;
inline constexpr size_t kHeaderSize = 7;
// The largest frame a module sends: N = 10,009 words.
inline constexpr size_t kMaxWords = 10009;

// Sum of n bytes modulo 65,536.
uint16_t byteSum(const uint8_t *data, size_t n);

// payload holds the 2N bytes after N (the words, high byte first); its size must be even.
Bytes encodeFrame(std::string_view word, const Bytes &payload);
Bytes encodeWords(std::string_view word, const std::vector<uint16_t> &words);

void appendWord(Bytes &out, uint16_t w);
void appendLong(Bytes &out, uint32_t v); // two words, high word first

struct Frame {
    std::string word; // four characters
    Bytes payload;    // 2N bytes
    uint16_t checksum = 0;
    bool checksumOk = false;

    size_t wordCount() const { return payload.size() / 2; }
    // Word i, 0 when the frame has fewer words.
    uint16_t wordAt(size_t i) const;
    Bytes encoded() const; // as received, checksum included
};

// Cuts a byte stream into frames. Bytes that cannot start a frame (anything before a 0xAA,
// a 0xAA not followed by four letters, a count above maxWords) are skipped and counted, so
// a line with noise on it still yields every good frame that follows.
class FrameReader {
public:
    explicit FrameReader(size_t maxWords = kMaxWords) : maxWords_(maxWords) {}

    void feed(const uint8_t *data, size_t n);
    // The next complete frame (with its checksum verdict), or nothing yet.
    std::optional<Frame> next();
    // Forget a partly received frame (the caller's inter-byte time-out).
    void clear() { buffer_.clear(); }

    size_t pending() const { return buffer_.size(); }
    size_t skippedBytes() const { return skipped_; }

private:
    std::deque<uint8_t> buffer_;
    size_t maxWords_;
    size_t skipped_ = 0;
};

} // namespace kmrsim::wire
