// The SNFV information block and the texts written into the message area.
#include "laser/tls_frame.h"
#include "laser/tls_info.h"
#include "laser/tls_texts.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace station;

namespace {

// Copies the text's characters into b from offset on, without its terminating zero, so the zero
// bytes InfoReply starts with stay as padding after it.
void PutText(QByteArray &b, int offset, const char *text) {
    for (int i = 0; text[i] != '\0'; ++i)
        b[offset + i] = text[i];
}

// Writes the low size bytes of v, most significant first; bits above them are shifted out and
// dropped. For 1527605 (0x174F35) over 4 bytes it writes 00 17 4F 35.
void PutBigEndian(QByteArray &b, int offset, uint32_t v, int size) {
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        b[offset + i] = static_cast<char>(v & 0xFF);
}

// A reply frame with N words laid out as the laser's information block.
QByteArray InfoReply(int wordCount) {
    // The whole frame starts zero-filled, so every field the test does not write reads as zero
    // padding; for 42 words that is the overhead plus 84 bytes.
    QByteArray b(kTlsFrameOverhead + 2 * wordCount, '\0');
    b[0] = static_cast<char>(0xAA);
    PutText(b, 1, "SNFV");
    // The word count goes into bytes 5 and 6, right after the start byte and the four command
    // letters; byte 6 is its low byte.
    PutBigEndian(b, 5, wordCount, 2);
    // Only the 42-word layout gets fields; any other count leaves a zeroed body.
    if (wordCount >= 42) {
        PutText(b, 9, "TLS-8800");
        PutText(b, 29, "A1");
        // The serial field is written as "A1", a zero, then "23", and the decoder is expected to
        // return "A123".
        b[31] = '\0';
        PutText(b, 32, "23"); // zero padding inside a field is dropped
        PutText(b, 49, "03/15/2024");
        PutText(b, 59, "FW2.1");
        PutText(b, 67, "HW1.3");
        // The state code sits at bytes 81-82, then the shortest and longest wavelengths in pm as
        // 4-byte words at 83 and 87: 1527.605 nm and 1630 nm.
        PutBigEndian(b, 81, 1, 2);
        PutBigEndian(b, 83, 1527605, 4);
        PutBigEndian(b, 87, 1630000, 4);
    }
    return b;
}

TEST(TlsInfo, LaserBlockGivesTextsStateAndRange) {
    const TlsInfoFields f = DecodeTlsInfo(InfoReply(42));
    EXPECT_EQ(f.partNumber, "TLS-8800");
    EXPECT_EQ(f.serialNumber, "A123");
    EXPECT_EQ(f.date, "03/15/2024");
    EXPECT_EQ(f.firmware, "FW2.1");
    EXPECT_EQ(f.hardware, "HW1.3");
    ASSERT_TRUE(f.hasStateAndRange);
    EXPECT_EQ(f.stateCode, 1);
    EXPECT_EQ(f.shortestPm, 1527605u);
    EXPECT_EQ(f.longestPm, 1630000u);

    TlsInfoLines lines;
    FillTextLines(f, lines);
    EXPECT_EQ(lines.partNumber, "TLS-8800\r\n");
    EXPECT_EQ(lines.dateEnglish, "03/15/2024\r\n");
    // The month/day/year date is rearranged into year, month and day for the Chinese line, with
    // the leading zeros kept.
    EXPECT_EQ(lines.dateChinese, QStringLiteral("2024年03月15日\r\n"));
}

TEST(TlsInfo, OtherWordCountsCarryNoStateOrRange) {
    // The analyzer module answers the same command with its own, longer block.
    QByteArray moduleReply = InfoReply(42);
    moduleReply.append(QByteArray(40, 'x'));
    // Byte 6 is the low byte of the word count: 62 words is the 42 of the laser block plus the 20
    // words that the 40 appended bytes make.
    moduleReply[6] = static_cast<char>(62);
    const TlsInfoFields f = DecodeTlsInfo(moduleReply);
    EXPECT_EQ(f.partNumber, "TLS-8800");
    EXPECT_FALSE(f.hasStateAndRange);
}

TEST(TlsInfo, TruncatedLaserBlockKeepsNoRange) {
    // N = 42 announced but the reply stopped early: the range bytes never came.
    const QByteArray partial = InfoReply(42).left(59);
    const TlsInfoFields f = DecodeTlsInfo(partial);
    EXPECT_FALSE(f.hasStateAndRange);
    EXPECT_EQ(f.partNumber, "TLS-8800");
    EXPECT_EQ(f.firmware, ""); // bytes that did not arrive count as padding
}

TEST(TlsInfo, EmptyReplyGivesEmptyFields) {
    const TlsInfoFields f = DecodeTlsInfo(QByteArray());
    EXPECT_TRUE(f.partNumber.isEmpty());
    EXPECT_FALSE(f.hasStateAndRange);
    TlsInfoLines lines;
    FillTextLines(f, lines);
    // With nothing decoded, the slashes of the month/day/year form are still written around empty
    // parts.
    EXPECT_EQ(lines.dateEnglish, "//\r\n");
}

TEST(TlsInfo, WavelengthsReadAsShortDecimals) {
    const std::pair<uint32_t, const char *> cases[] = {
        {1527605, "1527.605"}, {1500000, "1500"}, {1550100, "1550.1"}, {5, "0.005"}, {0, "0"}};
    for (const auto &[pm, text] : cases)
        EXPECT_EQ(PmAsNmText(pm), QString::fromLatin1(text)) << pm;
}

TEST(TlsTexts, StatusReportsInBothLanguages) {
    // The second argument picks the language: 1 gives the English report, 2 the Chinese one, each
    // made of a header, the code and one status line.
    EXPECT_EQ(TlsErrorReport("0002", 1), "  Error Warning!\r\n\r\n  Error Code = 0002\r\n"
                                         "  TLS received data is Out-Of-Range.");
    EXPECT_EQ(TlsErrorReport("0001", 2),
              QStringLiteral("  出错提醒!\r\n\r\n  错误码 = 0001\r\n  激光器接收到未知命令"));
    const struct {
        const char *code;
        QString english, chinese;
    } lines[] = {
        {"0001", "  TLS received an unknown command.", QStringLiteral("  激光器接收到未知命令")},
        {"0002", "  TLS received data is Out-Of-Range.",
         QStringLiteral("  激光器接收到的数据超出范围")},
        {"0009", "  TLS received data has Checksum Error.",
         QStringLiteral("  激光器接收到的数据Checksum错误")},
        {"0007", "  Unknown error code.\r\n  Please report to Brimlux.",
         QStringLiteral("  未知错误码。请联系Brimlux。")},
        {"", "  Unknown error code.\r\n  Please report to Brimlux.",
         QStringLiteral("  未知错误码。请联系Brimlux。")},
    };
    // The code "0007" and an empty code both fall through to the unknown-code line, so any code
    // outside the listed ones ends the same way.
    for (const auto &l : lines) {
        EXPECT_TRUE(TlsErrorReport(l.code, 1).endsWith("\r\n" + l.english)) << l.code;
        EXPECT_TRUE(TlsErrorReport(l.code, 2).endsWith("\r\n" + l.chinese)) << l.code;
    }
}

} // namespace

namespace {

TEST(TlsTexts, TimeOutAndOutOfRangeTextsInBothLanguages) {
    EXPECT_EQ(TlsTimeoutReport(1),
              "     Response Timeout !!!!\r\n     Please check RS232 or USB cable"
              "\r\n     Please check TLS power supply\r\n"
              "     Then restart this program");
    EXPECT_EQ(TlsTimeoutReport(2),
              QStringLiteral("     系统超时 !!!!\r\n     请检查RS232或者USB电缆"
                             "\r\n     请检查激光器是否上电\r\n"
                             "     然后重新启动程序"));
    EXPECT_EQ(WavelengthOutOfRangeText(1),
              "Wavelength is Out-Of-Range !\r\n  Please set Wavelength again !");
    EXPECT_EQ(WavelengthOutOfRangeText(2), QStringLiteral("波长超出范围 !\r\n  请重新设置波长 !"));
    // The state code and the word for it are joined in the chosen language.
    EXPECT_EQ(LaserStateText(1, 1), "1 = On");
    EXPECT_EQ(LaserStateText(0, 2), QStringLiteral("0 = 关"));
}

} // namespace
