// The laser frames byte for byte: the worked frames every laser of this kind understands.
#include "laser/tls_frame.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace station;

namespace {

// Text before the checksum, plus the checksum the link computes, as bytes in hex.
QString WithChecksum(const QString &text) {
    const QByteArray body = HexTextToBytes(text);
    return text + HexDigits(TlsByteSum(body, 1, static_cast<int>(body.size()) - 1), 4);
}

struct WorkedFrame {
    const char *name;
    QString text;
    const char *expected;
};

TEST(TlsFrame, WorkedFramesAreByteExact) {
    const WorkedFrame cases[] = {
        {"LSON", kLsonText, "AA4C534F4E0000013C"},
        {"LSOF", kLsofText,
         "AA4C534F460000"
         "0134"},
        {"SWSP", kSwspText, "AA535753500000014D"},
        {"RDSW", kRdswText, "AA5244535700000140"},
        {"SNFV", kSnfvText, "AA534E465600010000013E"},
        {"GOWL 1550 nm", kGowlHeadText + HexDigits(1550000, 8), "AA474F574C00020017A6B002A8"},
        {"SWST 1260..1340 at 20", kSwstHeadText + SweepStartBlockText(1260000, 1340000, 20),
         "AA53575354000B0001001339E000147260000000000000001400640000"
         "03E7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithChecksum(c.text), QString::fromLatin1(c.expected)) << c.name;
}

TEST(TlsFrame, BuiltFramesMatchTheTextForm) {
    EXPECT_EQ(BytesToHexText(BuildTlsFrame("LSON", {})), "AA4C534F4E0000013C");
    EXPECT_EQ(BytesToHexText(BuildTlsFrame("GOWL", {0x0017, 0xA6B0})),
              "AA474F574C00020017A6B002A8");
    // Short values are padded on the left to their full width.
    EXPECT_EQ(BytesToHexText(BuildTlsFrame("GOWL", {0x0000, 0x0001})),
              WithChecksum(kGowlHeadText + "00000001"));
}

TEST(TlsFrame, ChecksumWrapsAtSixteenBits) {
    QByteArray bytes(1 + 300, static_cast<char>(0xFF)); // 300 * 255 = 76500
    EXPECT_EQ(TlsByteSum(bytes, 1, 300), 76500 % 65536);
}

TEST(TlsFrame, LastIndexFollowsTheWordCount) {
    EXPECT_EQ(TlsLastIndex(0), 8);
    EXPECT_EQ(TlsLastIndex(1), 10);
    EXPECT_EQ(TlsLastIndex(2), 12);
    EXPECT_EQ(TlsLastIndex(11), 30);
}

TEST(TlsFrame, ReplyFieldsByCharacterPosition) {
    const QString reply = BytesToHexText(BuildTlsFrame("RDSW", {0x0000, 0x0001}));
    EXPECT_EQ(ReplyWordCountText(reply), "0002");
    EXPECT_EQ(ReplyStatusText(reply), "0000");
    EXPECT_EQ(ReplyFirstWordText(reply), "0001");
    EXPECT_EQ(ReplyStatusText(QString()), QString()); // an empty reply gives an empty status
}

} // namespace
