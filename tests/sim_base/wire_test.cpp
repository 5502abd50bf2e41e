// The simulator's frame layer: byte-exact frames and a reader that survives a noisy line.
#include "wire/frame.h"

#include <gtest/gtest.h>

using kmrsim::wire::Bytes;
using kmrsim::wire::FrameReader;

namespace {

// Builds bytes from ints, keeping each one's low 8 bits.
Bytes hex(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
    return b;
}

} // namespace

TEST(SimWire, EncodesKnownFrames) {
    // Layout: 0xAA, the four-letter word, a 16-bit word count, the words big-endian, then a 16-bit
    // big-endian sum of every byte after the start byte.
    EXPECT_EQ(kmrsim::wire::encodeWords("SOFF", {0}),
              hex({0xAA, 0x53, 0x4F, 0x46, 0x46, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2F}));
    // Checksum traced: 0x43+0x4B+0x49+0x4E+0x01 = 294 = 0x0126.
    EXPECT_EQ(kmrsim::wire::encodeWords("CKIN", {0}),
              hex({0xAA, 0x43, 0x4B, 0x49, 0x4E, 0x00, 0x01, 0x00, 0x00, 0x01, 0x26}));
    // The laser's sweep-start example: the same envelope with eleven words.
    EXPECT_EQ(kmrsim::wire::encodeWords(
                  "SWST", {0x0001, 0x0013, 0x39E0, 0x0014, 0x7260, 0, 0, 0, 0x0014, 0x0064, 0}),
              hex({0xAA, 0x53, 0x57, 0x53, 0x54, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x13,
                   0x39, 0xE0, 0x00, 0x14, 0x72, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x14, 0x00, 0x64, 0x00, 0x00, 0x03, 0xE7}));
}

TEST(SimWire, ChecksumWrapsAt16Bits) {
    // 800 bytes of 0xFF sum to 204000, past 65535, so only the low 16 bits may appear in the
    // frame.
    Bytes payload(2 * 400, 0xFF); // 800 * 255 overflows 16 bits
    Bytes f = kmrsim::wire::encodeFrame("SIGN", payload);
    uint32_t sum = 0;
    // The sum starts after the start byte and stops before the two checksum bytes, summed in 32
    // bits so the test itself cannot wrap.
    for (size_t i = 1; i + 2 < f.size(); ++i)
        sum += f[i];
    EXPECT_EQ(f[f.size() - 2], (sum >> 8) & 0xFF);
    EXPECT_EQ(f.back(), sum & 0xFF);
}

TEST(SimWire, RejectsMalformedFrames) {
    // The word must have four letters and the payload an even length.
    EXPECT_THROW(kmrsim::wire::encodeFrame("SOF", {}), std::invalid_argument);
    EXPECT_THROW(kmrsim::wire::encodeFrame("SOFF", Bytes(3)), std::invalid_argument);
}

TEST(SimWire, ReaderFindsFramesInNoiseAndPieces) {
    Bytes ckin = kmrsim::wire::encodeWords("CKIN", {0});
    Bytes ctab = kmrsim::wire::encodeWords("CTAB", {0, 0, 5});
    // Noise: stray bytes, a start byte followed by non-letters, a start byte announcing
    // more words than any frame has.
    Bytes stream =
        hex({0x0D, 0x0A, 0x11, 0x13, 0xAA, 0x00, 0x01, 0xAA, 'T', 'E', 'S', 'T', 0xFF, 0xFF});
    stream.insert(stream.end(), ckin.begin(), ckin.end());
    stream.insert(stream.end(), ctab.begin(), ctab.end());

    FrameReader reader;
    std::vector<kmrsim::wire::Frame> got;
    // Feeding one byte at a time checks that the reader keeps partial frames between feeds.
    for (uint8_t b : stream) { // one byte at a time, as a slow line delivers them
        reader.feed(&b, 1);
        while (auto f = reader.next())
            got.push_back(*f);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].word, "CKIN");
    EXPECT_TRUE(got[0].checksumOk);
    EXPECT_EQ(got[1].word, "CTAB");
    EXPECT_EQ(got[1].wordCount(), 3u);
    EXPECT_EQ(got[1].wordAt(2), 5);
    EXPECT_EQ(got[1].encoded(), ctab);
    EXPECT_EQ(reader.pending(), 0u);
    EXPECT_EQ(reader.skippedBytes(), 14u);
}

TEST(SimWire, ReaderFlagsBadChecksumAndKeepsGoing) {
    Bytes bad = kmrsim::wire::encodeWords("SNFV", {0});
    // A bad checksum is still returned as a frame, flagged, and the next frame is parsed normally.
    bad.back() ^= 0x01;
    Bytes good = kmrsim::wire::encodeWords("SSON", {0});
    FrameReader reader;
    reader.feed(bad.data(), bad.size());
    reader.feed(good.data(), good.size());
    auto a = reader.next();
    auto b = reader.next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->word, "SNFV");
    EXPECT_FALSE(a->checksumOk);
    EXPECT_EQ(b->word, "SSON");
    EXPECT_TRUE(b->checksumOk);
    EXPECT_FALSE(reader.next());
}

TEST(SimWire, ReaderWaitsForWholeFrameAndClearDropsPart) {
    Bytes f = kmrsim::wire::encodeWords("RULE", {0, 100});
    FrameReader reader;
    // One byte short, the frame stays pending and next returns nothing.
    reader.feed(f.data(), f.size() - 1);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.pending(), f.size() - 1);
    // clear discards the buffered part, so the full frame fed next is parsed on its own.
    reader.clear();
    reader.feed(f.data(), f.size());
    auto got = reader.next();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->wordAt(1), 100);
}
