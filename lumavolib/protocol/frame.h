// The module's frame: 0xAA, four ASCII letters, N, N big-endian words, and a 16-bit
// big-endian sum of everything between the start byte and the sum.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace lumavo {

// Data channel codes, as used in block requests and in the sweep frame.
enum ChannelCode : int { kChannelSign = 0, kChannelRefc = 1, kChannelRule = 2, kChannelTias = 3 };

constexpr int kMaxBlockSamples = 5000;

// A command frame the library sends (at most 19 bytes).
struct CommandFrame {
    std::array<uint8_t, 32> bytes{};
    int length = 0;
    const uint8_t *data() const { return bytes.data(); }
};

// Sum of bytes 1 .. length - 3, modulo 65,536.
uint16_t FrameChecksum(const uint8_t *frame, int length);

// word must be four letters; at most 11 words.
CommandFrame BuildFrame(std::string_view word, std::initializer_list<uint16_t> words);

// "SOFF", "SSON", "CKIN", "SNFV": one parameter word, 0.
CommandFrame BuildSimpleCommand(std::string_view word);
CommandFrame BuildCtabFrame(int page);
CommandFrame BuildDlogFrame(int logCodeA, int logCodeB, int logPoints, int channel);

// The four letters of a data channel code; nullptr for any other code.
const char *ChannelWord(int channelCode);
// A block request for samples [offset, offset + count) of a channel; length 0 when the
// channel code has no request word.
CommandFrame BuildBlockRequest(int channelCode, int offset, int count);

struct SweepFrameValues {
    int channel = 0;
    int stepMode = 0;
    int firstKind = 0;
    int averageCount = 1;
    int sampleCount = 0;
    int firstBlockLimit = kMaxBlockSamples;
    uint32_t sampleRate = 0; // samples per second
};
// Byte 7 of "TLSS": ((2 * channel + stepMode) * 16 + firstKind) in 8-bit arithmetic on
// the low 8 bits of each value (a caller's "true" of -1 wraps round).
uint8_t SweepModeByte(int channel, int stepMode, int firstKind);
CommandFrame BuildSweepFrame(const SweepFrameValues &values);

// Word i of a message's parameters (word 0 is at bytes 7-8).
inline uint16_t MessageWord(const uint8_t *message, int index) {
    return static_cast<uint16_t>(message[7 + 2 * index] << 8 | message[8 + 2 * index]);
}

} // namespace lumavo
