// One text per result code, for callers that show a code to a person (the command-line
// tool, other languages through Lumavo_Status_Text). Where a box of the library already
// words a failure, its text is used as it is, line breaks included.
#pragma once

#include <span>

namespace lumavo {

struct StatusText {
    int code;
    const char *text;
};

// Every code an export or a scan status can give, in the order of the codes' table.
std::span<const StatusText> StatusTexts();

// The code's text; kUnknownStatusText for a code the library never gives.
const char *StatusTextOf(int code);

inline constexpr char kUnknownStatusText[] = "Unknown result code";

} // namespace lumavo
