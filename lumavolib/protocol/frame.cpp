/*
 * Builds the command frames the library sends. BuildFrame lays out the start byte, the four-letter
 * word, the word count and the big-endian words, then appends FrameChecksum; the other builders
 * pack their values into words and call it. A frame of length 0 marks a request that could not be
 * built.
 */
#include "protocol/frame.h"

namespace lumavo {

uint16_t FrameChecksum(const uint8_t *frame, int length) {
    uint32_t sum = 0;
    // Stops before the two sum bytes, so an 11-byte frame sums bytes 1..8.
    for (int i = 1; i <= length - 3; ++i)
        sum += frame[i];
    return static_cast<uint16_t>(sum & 0xFFFFu);
}

CommandFrame BuildFrame(std::string_view word, std::initializer_list<uint16_t> words) {
    CommandFrame f;
    const int n = static_cast<int>(words.size());
    // A word that is not four letters, or more than 11 words (9 + 2 * 12 = 33 > 32), leaves the
    // empty frame of length 0.
    if (word.size() != 4 || 9 + 2 * n > static_cast<int>(f.bytes.size()))
        return f;
    f.bytes[0] = 0xAA;
    for (int i = 0; i < 4; ++i)
        f.bytes[1 + i] = static_cast<uint8_t>(word[i]);
    f.bytes[5] = static_cast<uint8_t>(n >> 8);
    f.bytes[6] = static_cast<uint8_t>(n & 0xFF);
    int at = 7;
    for (uint16_t w : words) {
        f.bytes[at++] = static_cast<uint8_t>(w >> 8);
        f.bytes[at++] = static_cast<uint8_t>(w & 0xFF);
    }
    // The length is set before the sum so FrameChecksum knows where to stop. One word gives 7 + 2
    // + 2 = 11 bytes.
    f.length = at + 2;
    const uint16_t sum = FrameChecksum(f.bytes.data(), f.length);
    f.bytes[at] = static_cast<uint8_t>(sum >> 8);
    f.bytes[at + 1] = static_cast<uint8_t>(sum & 0xFF);
    return f;
}

CommandFrame BuildSimpleCommand(std::string_view word) {
    return BuildFrame(word, {0});
}

CommandFrame BuildCtabFrame(int page) {
    return BuildFrame("CTAB", {0, 0, static_cast<uint16_t>(page)});
}

CommandFrame BuildDlogFrame(int logCodeA, int logCodeB, int logPoints, int channel) {
    // Code B goes in the high byte and A in the low byte: A 0x12 and B 0x34 give 0x3412.
    const auto codes = static_cast<uint16_t>((logCodeB & 0xFF) << 8 | (logCodeA & 0xFF));
    return BuildFrame("DLOG", {codes, static_cast<uint16_t>(logPoints & 0xFFFF),
                               static_cast<uint16_t>(channel & 0xFF)});
}

const char *ChannelWord(int channelCode) {
    switch (channelCode) {
    case kChannelSign:
        return "SIGN";
    case kChannelRefc:
        return "REFC";
    case kChannelRule:
        return "RULE";
    case kChannelTias:
        return "TIAS";
    default:
        return nullptr;
    }
}

CommandFrame BuildBlockRequest(int channelCode, int offset, int count) {
    const char *word = ChannelWord(channelCode);
    if (word == nullptr)
        return {};
    return BuildFrame(word, {static_cast<uint16_t>(offset), static_cast<uint16_t>(count)});
}

uint8_t SweepModeByte(int channel, int stepMode, int firstKind) {
    const auto ch = static_cast<uint8_t>(channel);
    const auto step = static_cast<uint8_t>(stepMode);
    const auto kind = static_cast<uint8_t>(firstKind);
    // Channel 1, step 0 and kind 2 give mode 2 and byte 2 * 16 + 2 = 34. A step of -1 becomes 255,
    // so 2 + 255 wraps to mode 1.
    const auto mode = static_cast<uint8_t>(2 * ch + step);
    return static_cast<uint8_t>(mode * 16 + kind);
}

CommandFrame BuildSweepFrame(const SweepFrameValues &v) {
    // The first block is the smaller of the sample count and the limit. The rate is split into its
    // high and low 16-bit words, which makes five words and a 19-byte frame.
    const int firstBlock = v.sampleCount < v.firstBlockLimit ? v.sampleCount : v.firstBlockLimit;
    const auto word0 = static_cast<uint16_t>(
        SweepModeByte(v.channel, v.stepMode, v.firstKind) << 8 | (v.averageCount & 0xFF));
    return BuildFrame("TLSS",
                      {word0, static_cast<uint16_t>(v.sampleCount),
                       static_cast<uint16_t>(firstBlock), static_cast<uint16_t>(v.sampleRate >> 16),
                       static_cast<uint16_t>(v.sampleRate & 0xFFFF)});
}

} // namespace lumavo
