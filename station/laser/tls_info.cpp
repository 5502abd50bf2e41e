/*
 * Turns the bytes of an SNFV reply into text fields and, for the laser's 42-word answer, its state
 * and wavelength range. DecodeTlsInfo walks the kTextFields table of inclusive byte ranges and
 * member pointers, while FillTextLines and PmAsNmText only read the decoded values.
 */
#include "laser/tls_info.h"

#include "laser/tls_frame.h"

namespace station {

namespace {

struct TextField {
    int first, last; // byte offsets in the reply, inclusive
    QString TlsInfoFields::*member;
};

const TextField kTextFields[] = {
    {9, 28, &TlsInfoFields::partNumber}, {29, 48, &TlsInfoFields::serialNumber},
    {49, 58, &TlsInfoFields::date},      {59, 66, &TlsInfoFields::firmware},
    {67, 78, &TlsInfoFields::hardware},
};

// Reads size bytes as one unsigned big-endian number, so 0x00 0x2A gives 42.
uint32_t BigEndianAt(const QByteArray &bytes, int offset, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return v;
}

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

TlsInfoFields DecodeTlsInfo(const QByteArray &reply) {
    TlsInfoFields out;
    for (const auto &f : kTextFields) {
        QString &text = out.*(f.member);
        // Zero bytes are skipped wherever they sit in the range, and any other byte becomes the
        // character with that code.
        for (int i = f.first; i <= f.last && i < reply.size(); ++i)
            if (reply[i] != '\0')
                text.append(QChar(static_cast<uint8_t>(reply[i])));
    }
    const int wordCount =
        reply.size() >= kTlsHeaderBytes ? static_cast<int>(BigEndianAt(reply, 5, 2)) : -1;
    // The state and range are taken only when they were actually received.
    if (wordCount == kTlsInfoWordCount && reply.size() >= 91) {
        // The state sits at bytes 81-82 and the range ends at 83-86 and 87-90, which is why at
        // least 91 bytes are required.
        out.hasStateAndRange = true;
        out.stateCode = static_cast<int32_t>(BigEndianAt(reply, 81, 2));
        out.shortestPm = BigEndianAt(reply, 83, 4);
        out.longestPm = BigEndianAt(reply, 87, 4);
    }
    return out;
}

void FillTextLines(const TlsInfoFields &fields, TlsInfoLines &lines) {
    // Month, day and year are taken from characters 0-1, 3-4 and 6-9; a shorter text gives short
    // or empty parts.
    const QString month = fields.date.mid(0, 2);
    const QString day = fields.date.mid(3, 2);
    const QString year = fields.date.mid(6, 4);
    lines.partNumber = fields.partNumber + kCrLf;
    lines.serialNumber = fields.serialNumber + kCrLf;
    lines.dateEnglish = month + QLatin1Char('/') + day + QLatin1Char('/') + year + kCrLf;
    lines.dateChinese = year + QStringLiteral("年") + month + QStringLiteral("月") + day +
                        QStringLiteral("日") + kCrLf;
    lines.firmware = fields.firmware + kCrLf;
    lines.hardware = fields.hardware + kCrLf;
}

QString PmAsNmText(uint32_t pm) {
    QString text = QString::number(pm / 1000);
    if (const uint32_t frac = pm % 1000; frac != 0) {
        // The fraction is padded to three digits before trailing zeros are dropped, which keeps
        // each digit in its place: 1527050 pm gives 1527.05 and 1527600 gives 1527.6.
        QString digits = QStringLiteral("%1").arg(frac, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

} // namespace station
