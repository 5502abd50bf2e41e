/*
 * Converts between numbers and operator text. leadingNumber copies the number-shaped start of the
 * text into a clean buffer for strtod, and formatFixed prints a value with a fixed number of
 * decimals. roundedAsText sends a value through formatFixed and back.
 */
#include "text/number_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace station {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

double leadingNumber(std::string_view text) {
    std::string digits;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    bool anyDigit = false;
    bool point = false;
    // Blanks are skipped inside the number as well, so " 1 2.5x" reads as 12.5; a second point
    // ends the number.
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            anyDigit = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!anyDigit)
        return 0.0;
    // The exponent is added only when digits follow it, and D is rewritten as e: "1.5D3" gives
    // 1500, and "2e" gives 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool expDigit = false;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exponent += text[j++];
            expDigit = true;
        }
        if (expDigit)
            digits += exponent;
    }
    return std::strtod(digits.c_str(), nullptr);
}

std::string formatFixed(double v, int decimals) {
    char buf[512]; // room for any double in fixed notation
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Drops the sign when only zeros remain: -0.0004 at 3 decimals prints as "-0.000" and becomes
    // "0.000".
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

double roundedAsText(double v, int decimals) {
    // roundedAsText(2.34567, 2) formats "2.35" and returns 2.35.
    return std::strtod(formatFixed(v, decimals).c_str(), nullptr);
}

} // namespace station
