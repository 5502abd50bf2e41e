/*
 * Builds and parses the serial frames: encoding assembles start byte, word, count and payload and
 * appends their byte sum. FrameReader collects incoming bytes in a queue, and next drops bytes
 * until a plausible header starts the queue, waits for the whole frame, then cuts it out together
 * with its checksum verdict.
 */
#include "wire/frame.h"

#include <stdexcept>

namespace kmrsim::wire {

namespace {

bool isFrameLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Start byte, word, N and the payload: all of a frame but its checksum.
Bytes frameBeforeChecksum(std::string_view word, const Bytes &payload) {
    Bytes out;
    // Nine bytes besides the payload: start byte, four letters, two for N and two for the sum.
    out.reserve(9 + payload.size());
    out.push_back(kStartByte);
    for (char c : word)
        out.push_back(static_cast<uint8_t>(c));
    appendWord(out, static_cast<uint16_t>(payload.size() / 2));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace

uint16_t byteSum(const uint8_t *data, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum & 0xFFFF);
}

void appendWord(Bytes &out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w & 0xFF));
}

void appendLong(Bytes &out, uint32_t v) {
    appendWord(out, static_cast<uint16_t>(v >> 16));
    appendWord(out, static_cast<uint16_t>(v & 0xFFFF));
}

Bytes encodeFrame(std::string_view word, const Bytes &payload) {
    if (word.size() != 4)
        throw std::invalid_argument("a command word has four letters");
    if (payload.size() % 2 != 0 || payload.size() / 2 > 0xFFFF)
        throw std::invalid_argument("a frame carries whole 16-bit words");
    Bytes out = frameBeforeChecksum(word, payload);
    // The sum skips the start byte: for word ABCD with no payload it is 0x41+0x42+0x43+0x44 plus
    // two zero bytes of N, 0x010A.
    appendWord(out, byteSum(out.data() + 1, out.size() - 1));
    return out;
}

Bytes encodeWords(std::string_view word, const std::vector<uint16_t> &words) {
    Bytes payload;
    payload.reserve(words.size() * 2);
    for (uint16_t w : words)
        appendWord(payload, w);
    return encodeFrame(word, payload);
}

uint16_t Frame::wordAt(size_t i) const {
    // Words past the end, including a half word left by an odd payload, read as 0.
    if (2 * i + 1 >= payload.size())
        return 0;
    return static_cast<uint16_t>(payload[2 * i] << 8 | payload[2 * i + 1]);
}

Bytes Frame::encoded() const {
    Bytes out = frameBeforeChecksum(word, payload);
    // Uses the stored checksum, even a wrong one, so the bytes match what was received.
    appendWord(out, checksum);
    return out;
}

void FrameReader::feed(const uint8_t *data, size_t n) {
    buffer_.insert(buffer_.end(), data, data + n);
}

std::optional<Frame> FrameReader::next() {
    while (!buffer_.empty()) {
        if (buffer_.front() != kStartByte) {
            buffer_.pop_front();
            ++skipped_;
            continue;
        }
        // Judge the header as far as it has arrived, so noise is dropped early.
        size_t have = buffer_.size();
        bool bad = false;
        // Only the letters already received are checked, so a bad header is rejected before the
        // rest arrives.
        for (size_t i = 1; i < 5 && i < have; ++i)
            bad = bad || !isFrameLetter(buffer_[i]);
        size_t words = 0;
        if (!bad && have >= kHeaderSize) {
            words = static_cast<size_t>(buffer_[5]) << 8 | buffer_[6];
            bad = words > maxWords_;
        }
        // Only the start byte is dropped, so a 0xAA later in the rejected bytes can still begin a
        // real frame.
        if (bad) {
            buffer_.pop_front();
            ++skipped_;
            continue;
        }
        // A frame needs 9 + 2N bytes in all; until then the buffer stays as it is for the next
        // feed.
        if (have < kHeaderSize || have < 9 + 2 * words)
            return std::nullopt;

        Frame f;
        f.word.assign(buffer_.begin() + 1, buffer_.begin() + 5);
        f.payload.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + kHeaderSize + 2 * words);
        size_t sumAt = kHeaderSize + 2 * words;
        f.checksum = static_cast<uint16_t>(buffer_[sumAt] << 8 | buffer_[sumAt + 1]);
        uint32_t sum = 0;
        for (size_t i = 1; i < sumAt; ++i)
            sum += buffer_[i];
        // A checksum mismatch still returns the frame and consumes its bytes; the caller decides
        // from checksumOk.
        f.checksumOk = static_cast<uint16_t>(sum & 0xFFFF) == f.checksum;
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(sumAt + 2));
        return f;
    }
    return std::nullopt;
}

} // namespace kmrsim::wire
