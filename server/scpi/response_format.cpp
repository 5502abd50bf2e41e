/*
 * Turns float arrays into one response unit in the format the client chose, and quotes string
 * responses. EncodeFloats writes ASCII with std::to_chars. For the binary formats it writes a
 * definite-length block: the header comes from BlockHeader and the body is filled word by word by
 * PutWord in the requested byte order. Real64 widens each float to double first.
 */
#include "response_format.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kmrd::scpi {
namespace {

// shift takes byte i from the low end when littleEndian is set and from the high end otherwise:
// 1.0f (0x3F800000) becomes 00 00 80 3F swapped, or 3F 80 00 00 normal.
template <typename Word> void PutWord(char *out, Word w, bool littleEndian) {
    for (size_t i = 0; i < sizeof(Word); ++i) {
        const size_t shift = 8 * (littleEndian ? i : sizeof(Word) - 1 - i);
        out[i] = static_cast<char>((w >> shift) & 0xFF);
    }
}

// For three Real32 values: 12 bytes gives the length "12", two digits, so the header is "#212".
std::string BlockHeader(size_t bytes) {
    const std::string length = std::to_string(bytes);
    return "#" + std::to_string(length.size()) + length;
}

} // namespace

std::string EncodeFloats(std::span<const float> values, const ResponseFormat &format) {
    std::string out;
    switch (format.data) {
    case DataFormat::Ascii: {
        // An estimate only: the string grows as needed.
        out.reserve(values.size() * 12);
        char buf[32];
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                out.push_back(',');
            const auto r = std::to_chars(buf, buf + sizeof buf, values[i]);
            out.append(buf, r.ptr);
        }
        return out;
    }
    case DataFormat::Real32: {
        const size_t bytes = values.size() * 4;
        out = BlockHeader(bytes);
        const size_t at = out.size();
        out.resize(at + bytes);
        // bit_cast takes the IEEE bits as an integer, so the output byte order depends only on
        // format.swapped and never on the host's.
        for (size_t i = 0; i < values.size(); ++i)
            PutWord(out.data() + at + 4 * i, std::bit_cast<uint32_t>(values[i]), format.swapped);
        return out;
    }
    case DataFormat::Real64: {
        const size_t bytes = values.size() * 8;
        out = BlockHeader(bytes);
        const size_t at = out.size();
        out.resize(at + bytes);
        for (size_t i = 0; i < values.size(); ++i)
            PutWord(out.data() + at + 8 * i,
                    std::bit_cast<uint64_t>(static_cast<double>(values[i])), format.swapped);
        return out;
    }
    }
    // Reached only for a DataFormat value outside the three enumerators; the result is then empty.
    return out;
}

// Only bytes below 0x20 are dropped, and bytes from 0x7F up are kept. a"b becomes "a""b".
std::string QuotedString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    return out + "\"";
}

} // namespace kmrd::scpi
