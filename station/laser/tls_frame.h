// The laser's wire frame: 0xAA, four ASCII letters, a word count N, N big-endian 16-bit
// words and a 16-bit sum of every byte after the start byte. The operator program handles
// frames as upper-case hexadecimal text (two digits per byte) and turns the text into bytes
// only when sending, so these helpers work on both forms.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace station {

constexpr int kTlsHeaderBytes = 7;    // start byte, letters, N
constexpr int kTlsFrameOverhead = 9;  // header plus checksum
constexpr int kTlsInfoWordCount = 42; // only the laser answers SNFV with this N

// Frame texts before the checksum, as the commands are always sent.
inline const QString kLsonText = QStringLiteral("AA4C534F4E0000");
inline const QString kLsofText = QStringLiteral("AA4C534F460000");
inline const QString kRdswText = QStringLiteral("AA524453570000");
inline const QString kSwspText = QStringLiteral("AA535753500000");
inline const QString kSnfvText = QStringLiteral("AA534E465600010000");
inline const QString kGowlHeadText = QStringLiteral("AA474F574C0002"); // + 8 digits (pm)
inline const QString kSwstHeadText = QStringLiteral("AA53575354000B"); // + 44 digits

// Index of a frame's last byte: frame length - 1 (8 for N = 0).
constexpr int TlsLastIndex(int wordCount) {
    return kTlsFrameOverhead + 2 * wordCount - 1;
}

QString BytesToHexText(const QByteArray &bytes);
// Pairs of hexadecimal digits to bytes; a pair that is not hexadecimal gives 0.
QByteArray HexTextToBytes(const QString &text);
// value in upper-case hex, padded on the left with '0' to `digits` (never cut).
QString HexDigits(uint64_t value, int digits);

// Sum of the bytes at indexes first..last (inclusive), modulo 65536.
uint16_t TlsByteSum(const QByteArray &bytes, int first, int last);

// A whole frame from its letters and words, checksum included.
QByteArray BuildTlsFrame(const char (&letters)[5], const std::vector<uint16_t> &words);

// The 22-byte sweep start block as 44 hex digits (the fixed words as the laser expects them).
QString SweepStartBlockText(uint32_t startPm, uint32_t stopPm, uint16_t speedNmPerS);

// Reply fields by their character positions in the hex text (what the callers test).
QString ReplyWordCountText(const QString &reply); // characters 11-14
QString ReplyStatusText(const QString &reply);    // characters 15-18
QString ReplyFirstWordText(const QString &reply); // characters 19-22

} // namespace station
