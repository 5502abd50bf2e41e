// How a client wants arrays answered (FORMat[:DATA], FORMat:BORDer): ASCII numbers, or an
// IEEE 488.2 definite-length block of 32- or 64-bit floats, most significant byte first
// (NORMal) or last (SWAPped, the byte order of PCs).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kmrd::scpi {

enum class DataFormat { Ascii, Real32, Real64 };

struct ResponseFormat {
    DataFormat data = DataFormat::Ascii;
    bool swapped = false;
};

// One response unit: "v,v,..." with the shortest text that reads back as the same float,
// or "#<digits><length><bytes>".
std::string EncodeFloats(std::span<const float> values, const ResponseFormat &format);

// A string response: in double quotes, inner quotes doubled, control characters dropped.
std::string QuotedString(std::string_view text);

} // namespace kmrd::scpi
