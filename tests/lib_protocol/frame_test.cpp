/*
 * Checks the command frames the protocol library builds, byte for byte: a start byte 0xAA, a
 * four-letter word, a big-endian word count, the words, and a 16-bit checksum, as the expected
 * bytes show. FrameChecksum over long frames and the packing of the sweep mode byte are checked as
 * well.
 */
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies only the first length bytes of the frame's fixed buffer.
std::vector<uint8_t> Bytes(const lumavo::CommandFrame &f) {
    return {f.bytes.begin(), f.bytes.begin() + f.length};
}

TEST(Frame, SimpleCommandsAreByteExact) {
    // The SOFF checksum is 0x53 + 0x4F + 0x46 + 0x46 + 0x01 = 303 = 0x012F, which is the last two
    // bytes.
    EXPECT_EQ(
        Bytes(lumavo::BuildSimpleCommand("SOFF")),
        (std::vector<uint8_t>{0xAA, 0x53, 0x4F, 0x46, 0x46, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2F}));
    EXPECT_EQ(
        Bytes(lumavo::BuildSimpleCommand("CKIN")),
        (std::vector<uint8_t>{0xAA, 0x43, 0x4B, 0x49, 0x4E, 0x00, 0x01, 0x00, 0x00, 0x01, 0x26}));
}

TEST(Frame, ParameterFramesCarryTheirWordsBigEndian) {
    // 15 bytes are 7 of header, three words and 2 of checksum; the three words here are 0, 0 and
    // 7.
    const auto ctab = Bytes(lumavo::BuildCtabFrame(7));
    ASSERT_EQ(ctab.size(), 15u);
    EXPECT_EQ(std::vector<uint8_t>(ctab.begin() + 5, ctab.end() - 2),
              (std::vector<uint8_t>{0, 3, 0, 0, 0, 0, 0, 7}));

    // Codes and channel keep their low 8 bits, the point count its low 16.
    const auto dlog = Bytes(lumavo::BuildDlogFrame(0x105, 0x2FE, 0x12345, 0x103));
    ASSERT_EQ(dlog.size(), 15u);
    EXPECT_EQ(std::vector<uint8_t>(dlog.begin() + 5, dlog.end() - 2),
              (std::vector<uint8_t>{0, 3, 0xFE, 0x05, 0x23, 0x45, 0x00, 0x03}));

    // The two words are 5000 = 0x1388 and 4321 = 0x10E1. A channel of 4 yields an empty frame with
    // length 0.
    const auto rule = Bytes(lumavo::BuildBlockRequest(lumavo::kChannelRule, 5000, 4321));
    ASSERT_EQ(rule.size(), 13u);
    EXPECT_EQ(std::string(rule.begin() + 1, rule.begin() + 5), "RULE");
    EXPECT_EQ(std::vector<uint8_t>(rule.begin() + 7, rule.end() - 2),
              (std::vector<uint8_t>{0x13, 0x88, 0x10, 0xE1}));
    EXPECT_EQ(lumavo::BuildBlockRequest(4, 0, 10).length, 0);
}

TEST(Frame, ChecksumIsTheSixteenBitSumAfterTheStartByte) {
    // 10,009 words of 0xFFFF overflow 16 bits many times over.
    std::vector<uint8_t> frame{0xAA, 'S', 'I', 'G', 'N', 0x27, 0x19};
    frame.insert(frame.end(), 20018, 0xFF);
    frame.insert(frame.end(), {0, 0});
    uint32_t sum = 'S' + 'I' + 'G' + 'N' + 0x27 + 0x19 + 20018u * 0xFF;
    EXPECT_EQ(lumavo::FrameChecksum(frame.data(), static_cast<int>(frame.size())),
              static_cast<uint16_t>(sum & 0xFFFF));
}

// One case of channel, step mode and first kind, with the expected byte. All cases fit (2 *
// channel + stepMode) * 16 + firstKind kept to 8 bits, so 0, -1, 1 gives -15, which is 0xF1.
struct ModeCase {
    int channel;
    int stepMode;
    int firstKind;
    uint8_t expected;
};

class SweepModeByteTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SweepModeByteTest, WrapsInEightBits) {
    const ModeCase &c = GetParam();
    EXPECT_EQ(lumavo::SweepModeByte(c.channel, c.stepMode, c.firstKind), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tlss, SweepModeByteTest,
                         ::testing::Values(ModeCase{0, 1, 1, 0x11}, ModeCase{0, -1, 1, 0xF1},
                                           ModeCase{1, -1, 1, 0x11}, ModeCase{0, 0, 0, 0x00},
                                           ModeCase{1, 0, 3, 0x23}, ModeCase{3, 1, 2, 0x72},
                                           ModeCase{0, 0, 1, 0x01}));

TEST(Frame, SweepFrameLayout) {
    lumavo::SweepFrameValues v;
    v.channel = 1;
    v.stepMode = -1;
    v.firstKind = lumavo::kChannelRefc;
    v.averageCount = 300; // low 8 bits: 44
    v.sampleCount = 12000;
    v.sampleRate = 0x00012345;
    // 19 bytes hold five words: the mode byte and average, 12000 = 0x2EE0, a first block of 5000 =
    // 0x1388, and the rate split into 0x0001 and 0x2345.
    const auto f = Bytes(lumavo::BuildSweepFrame(v));
    ASSERT_EQ(f.size(), 19u);
    EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 5), "TLSS");
    EXPECT_EQ(
        std::vector<uint8_t>(f.begin() + 5, f.end() - 2),
        (std::vector<uint8_t>{0, 5, 0x11, 44, 0x2E, 0xE0, 0x13, 0x88, 0x00, 0x01, 0x23, 0x45}));
    const uint16_t sum = lumavo::FrameChecksum(f.data(), static_cast<int>(f.size()));
    EXPECT_EQ(f[17], sum >> 8);
    EXPECT_EQ(f[18], sum & 0xFF);

    v.sampleCount = 3000; // the first block is the whole sweep
    const auto small = Bytes(lumavo::BuildSweepFrame(v));
    // 3000 = 0x0BB8 appears where 5000 stood before.
    EXPECT_EQ(small[11], 0x0B);
    EXPECT_EQ(small[12], 0xB8);
}

} // namespace
