// Numbers as the operator's text boxes hold them: read with a leading-number parse
// (non-numeric text is 0) and written with a fixed number of decimals ("0.000").
#pragma once

#include <string>
#include <string_view>

namespace station {

// The number at the start of text: blanks and tabs are skipped (also between digits),
// then an optional sign, digits, a decimal point and an exponent (E or D). Anything
// that does not start a number gives 0.
double leadingNumber(std::string_view text);

// v with `decimals` digits after the point, rounded; "-0.000" comes out as "0.000".
std::string formatFixed(double v, int decimals);

// The value a text from formatFixed represents: what a cell stores for a formatted number.
double roundedAsText(double v, int decimals);

} // namespace station
