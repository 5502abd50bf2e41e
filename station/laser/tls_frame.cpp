/*
 * Builds laser frames and reads replies as bytes and as upper-case hex text. A frame is 0xAA, four
 * command letters, a word count, the big-endian words and a 16-bit byte sum. The reply helpers cut
 * fixed fields out of a reply's hex text.
 */
#include "laser/tls_frame.h"

namespace station {

QString BytesToHexText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexTextToBytes(const QString &text) {
    QByteArray out;
    out.reserve(text.size() / 2);
    // Reads two characters at a time. A trailing odd character is dropped, and a pair that is not
    // hex becomes a zero byte.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        bool ok = false;
        const uint value = text.mid(i, 2).toUInt(&ok, 16);
        out.append(static_cast<char>(ok ? value : 0));
    }
    return out;
}

QString HexDigits(uint64_t value, int digits) {
    // Pads on the left but never truncates, so a wider value gives more than the requested number
    // of digits.
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

uint16_t TlsByteSum(const QByteArray &bytes, int first, int last) {
    uint32_t sum = 0;
    // The range is clipped to the array, and the sum keeps only its low 16 bits.
    for (int i = first; i <= last && i < bytes.size(); ++i)
        sum += static_cast<uint8_t>(bytes[i]);
    return static_cast<uint16_t>(sum & 0xFFFF);
}

QByteArray BuildTlsFrame(const char (&letters)[5], const std::vector<uint16_t> &words) {
    QByteArray frame;
    frame.append(static_cast<char>(0xAA));
    frame.append(letters, 4);
    auto appendWord = [&frame](uint16_t w) {
        frame.append(static_cast<char>(w >> 8));
        frame.append(static_cast<char>(w & 0xFF));
    };
    appendWord(static_cast<uint16_t>(words.size()));
    for (uint16_t w : words)
        appendWord(w);
    // The sum covers the letters, the count and the words, but not the 0xAA header.
    appendWord(TlsByteSum(frame, 1, static_cast<int>(frame.size()) - 1));
    return frame;
}

QString SweepStartBlockText(uint32_t startPm, uint32_t stopPm, uint16_t speedNmPerS) {
    // Forty-four hex digits, which make eleven words; start and stop take two words each.
    return HexDigits(0x0001, 4) + HexDigits(startPm, 8) + HexDigits(stopPm, 8) + HexDigits(0, 8) +
           HexDigits(0, 4) + HexDigits(speedNmPerS, 4) + HexDigits(100, 4) + HexDigits(0, 4);
}

QString ReplyWordCountText(const QString &reply) {
    // Offsets count hex characters: 10 skips the 0xAA byte and the four letters, so the count is
    // bytes 5 to 6 and the next two helpers read the two words after it.
    return reply.mid(10, 4);
}
QString ReplyStatusText(const QString &reply) {
    return reply.mid(14, 4);
}
QString ReplyFirstWordText(const QString &reply) {
    return reply.mid(18, 4);
}

} // namespace station
