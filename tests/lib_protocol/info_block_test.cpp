/*
 * Checks BuildInfoBlock's 200-byte layout: at most 72 identity bytes, the model name zero-padded
 * up to byte 93, a channel count at 93, four big-endian 32-bit integers from byte 94, and zeros to
 * the end.
 */
#include "protocol/info_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reads the four bytes starting at at as one big-endian signed 32-bit value.
int32_t BigEndianAt(const uint8_t *b, int at) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) << 24 |
                                static_cast<uint32_t>(b[at + 1]) << 16 |
                                static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3]);
}

TEST(InfoBlock, IdentityModelAndRangesInTheirPlaces) {
    std::vector<uint8_t> identity(80);
    for (int i = 0; i < 80; ++i)
        identity[static_cast<size_t>(i)] = static_cast<uint8_t>(0x20 + i);
    uint8_t block[200];
    // The 0xEE fill exposes any byte BuildInfoBlock leaves untouched.
    std::memset(block, 0xEE, sizeof block);
    const lumavo::InfoBlockSource source{"KMR-100DC", 2, 1510123.9f, -1.9f, 1527.6051f, 1567.9f};
    lumavo::BuildInfoBlock(identity.data(), 80, source, block);

    EXPECT_EQ(std::memcmp(block, identity.data(), 72), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(block + 72), "KMR-100DC");
    for (int i = 72 + 9; i < 93; ++i)
        EXPECT_EQ(block[i], 0) << i;
    EXPECT_EQ(block[93], 2);
    EXPECT_EQ(BigEndianAt(block, 94), 1510123);
    EXPECT_EQ(BigEndianAt(block, 98), -1); // toward zero
    // The last two ranges are stored multiplied by 1000 and truncated; the first two are truncated
    // as they are.
    EXPECT_EQ(BigEndianAt(block, 102), static_cast<int32_t>(1527.6051f * 1000.0f));
    EXPECT_EQ(BigEndianAt(block, 106), static_cast<int32_t>(1567.9f * 1000.0f));
    for (int i = 110; i < 200; ++i)
        EXPECT_EQ(block[i], 0) << i;
}

// Types 0, 1, 4 and 7 give one channel, while 2, 3 and 5 give two. A 10-byte identity is copied as
// it is, and byte 10 is zero.
TEST(InfoBlock, ChannelCountByModelAndShortIdentity) {
    uint8_t block[200];
    const uint8_t identity[10] = {'K', 'M', 'R', 'C', 'B', 1, 2, 3, 4, 5};
    for (int type : {0, 1, 4, 7}) {
        lumavo::BuildInfoBlock(identity, 10, {"", type, 0, 0, 0, 0}, block);
        EXPECT_EQ(block[93], 1) << type;
    }
    for (int type : {2, 3, 5}) {
        lumavo::BuildInfoBlock(identity, 10, {"", type, 0, 0, 0, 0}, block);
        EXPECT_EQ(block[93], 2) << type;
    }
    EXPECT_EQ(std::memcmp(block, identity, 10), 0);
    EXPECT_EQ(block[10], 0); // nothing beyond what came
}

} // namespace
