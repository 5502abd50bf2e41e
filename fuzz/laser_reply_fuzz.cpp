// The laser's replies as the operator program reads them: the bytes become hex text, the
// fields are read by their positions, the checksum is worked out over the text turned
// back into bytes, and an information reply is decoded into its lines.
#include "laser/laser_values.h"
#include "laser/tls_frame.h"
#include "laser/tls_info.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString reply = kmrdemo::BytesToHexText(bytes);
    const QByteArray all = kmrdemo::HexTextToBytes(reply);
    if (all != bytes) {
        std::fprintf(stderr, "laser reply: hex text does not give the bytes back\n");
        std::abort();
    }
    kmrdemo::ReplyWordCountText(reply).toInt(nullptr, 16);
    bool ok = false;
    kmrdemo::ReplyFirstWordText(reply).toInt(&ok, 16);
    kmrdemo::ReplyStatusText(reply);
    kmrdemo::HexDigits(kmrdemo::TlsByteSum(all, 1, static_cast<int>(all.size()) - 3), 4);

    const kmrdemo::TlsInfoFields fields = kmrdemo::DecodeTlsInfo(all);
    kmrdemo::TlsInfoLines lines;
    kmrdemo::FillTextLines(fields, lines);
    kmrdemo::PmAsNmText(fields.shortestPm);
    kmrdemo::PmAsNmText(fields.longestPm);

    // The same bytes as text an operator typed into a frame field.
    kmrdemo::HexTextToBytes(QString::fromLatin1(bytes));
    return 0;
}
