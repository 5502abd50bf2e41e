/*
 * Splits one program message into commands with a small recursive-descent parser over a Cursor
 * that only moves forward. ParseProgramMessage calls ReadCommand for each ';'-separated command.
 * ReadCommand reads the header through ReadHeader and ReadMnemonic, then comma-separated
 * parameters through ReadParameter, which picks string, character or number form from the first
 * character. Any syntax fault is thrown as a Failure carrying a standard error code. It is caught
 * only in ParseProgramMessage, which keeps the commands already read and records the code with a
 * short printable piece of the faulty text.
 */
#include "program_message.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kmrd::scpi {
namespace {

constexpr int kSyntaxError = -102;
constexpr int kInvalidSeparator = -103;
constexpr int kHeaderSeparatorError = -111;
constexpr int kProgramMnemonicTooLong = -112;
constexpr int kInvalidStringData = -151;
constexpr int kInvalidCharacterData = -141;
constexpr int kSuffixTooLong = -134;
constexpr int kNumericDataError = -120;
// Applies to the mnemonic name without its suffix digits, and to the length of character
// parameters.
constexpr size_t kMaxMnemonic = 12; // the longest mnemonic the rules allow

bool IsAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}
char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// peek past the end returns '\0', which none of IsAlpha, IsDigit or IsSpace accepts, so the
// scanning loops stop at the end without their own bounds checks.
class Cursor {
public:
    explicit Cursor(std::string_view t) : t_(t) {}
    bool done() const { return i_ >= t_.size(); }
    char peek(size_t ahead = 0) const { return i_ + ahead < t_.size() ? t_[i_ + ahead] : '\0'; }
    void skip(size_t n = 1) { i_ += n; }
    void skipSpace() {
        while (!done() && IsSpace(peek()))
            ++i_;
    }
    size_t pos() const { return i_; }
    std::string_view from(size_t start) const { return t_.substr(start, i_ - start); }
    std::string_view rest(size_t n = 24) const { return t_.substr(i_, n); }

private:
    std::string_view t_;
    size_t i_ = 0;
};

// Thrown from any depth of the readers and caught only in ParseProgramMessage, so one throw
// abandons the whole rest of the message.
struct Failure {
    int code;
};

// A mnemonic: a letter, then letters, digits and '_'; trailing digits are its suffix.
HeaderNode ReadMnemonic(Cursor &c) {
    if (!IsAlpha(c.peek()))
        throw Failure{kSyntaxError};
    const size_t start = c.pos();
    while (IsAlpha(c.peek()) || IsDigit(c.peek()) || c.peek() == '_')
        c.skip();
    std::string_view word = c.from(start);
    // Counts back over trailing digits: "CHAN12" gives digits 4, name "CHAN" and suffix 12. A word
    // cannot be all digits, because it starts with a letter.
    size_t digits = word.size();
    while (digits > 0 && IsDigit(word[digits - 1]))
        --digits;
    HeaderNode node;
    for (char ch : word.substr(0, digits))
        node.name.push_back(Upper(ch));
    if (node.name.size() > kMaxMnemonic)
        throw Failure{kProgramMnemonicTooLong};
    if (digits < word.size()) {
        std::string_view suffix = word.substr(digits);
        // At most six digits, so atoi's result (up to 999999) always fits an int.
        if (suffix.size() > 6)
            throw Failure{kSyntaxError};
        node.suffix = std::atoi(std::string(suffix).c_str());
    }
    return node;
}

Header ReadHeader(Cursor &c) {
    Header h;
    if (c.peek() == '*') {
        c.skip();
        h.common = true;
        HeaderNode node = ReadMnemonic(c);
        // A common command takes no numeric suffix, so "*ESE2" is a syntax error.
        if (node.suffix >= 0)
            throw Failure{kSyntaxError};
        h.nodes.push_back(std::move(node));
    } else {
        if (c.peek() == ':') {
            h.absolute = true;
            c.skip();
        }
        h.nodes.push_back(ReadMnemonic(c));
        // Each ':' must be followed by another mnemonic, so "SENS:" with nothing after it throws
        // -102 from ReadMnemonic.
        while (c.peek() == ':') {
            c.skip();
            h.nodes.push_back(ReadMnemonic(c));
        }
    }
    if (c.peek() == '?') {
        h.query = true;
        c.skip();
    }
    return h;
}

// Decimal numeric data: sign, mantissa with optional point, optional exponent.
bool ReadNumber(Cursor &c, Parameter &p) {
    const size_t start = c.pos();
    // i is an offset ahead of the cursor, and nothing is consumed until the number is whole. On a
    // false return the cursor is unmoved, and ReadParameter throws -102.
    size_t i = 0;
    if (c.peek() == '+' || c.peek() == '-')
        ++i;
    size_t mantissaDigits = 0;
    while (IsDigit(c.peek(i))) {
        ++i;
        ++mantissaDigits;
    }
    if (c.peek(i) == '.') {
        ++i;
        while (IsDigit(c.peek(i))) {
            ++i;
            ++mantissaDigits;
        }
    }
    // "+", "-" and "." alone have no mantissa digits and are not numbers.
    if (mantissaDigits == 0)
        return false;
    // An exponent only when digits follow: "1E" would otherwise eat a unit letter.
    size_t e = i;
    // White space is allowed before the E and between the E and its sign. If no digit follows, i
    // stays at the mantissa's end, so in "3E" the E is left for the suffix.
    while (IsSpace(c.peek(e)))
        ++e;
    if (c.peek(e) == 'E' || c.peek(e) == 'e') {
        size_t k = e + 1;
        while (IsSpace(c.peek(k)))
            ++k;
        if (c.peek(k) == '+' || c.peek(k) == '-')
            ++k;
        if (IsDigit(c.peek(k))) {
            while (IsDigit(c.peek(k)))
                ++k;
            i = k;
        }
    }
    // Spaces are dropped so that strtod sees "1.5E3" even when the text was "1.5 E 3".
    std::string digits;
    for (size_t k = 0; k < i; ++k)
        if (!IsSpace(c.peek(k)))
            digits.push_back(c.peek(k));
    c.skip(i);
    // errno is cleared first because strtod only sets it. For example "1E999" overflows to
    // HUGE_VAL with ERANGE, which is reported as -120.
    errno = 0;
    p.kind = Parameter::Kind::Numeric;
    p.number = std::strtod(digits.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(p.number))
        throw Failure{kNumericDataError};
    (void)start;
    // A suffix: letters, '/' and digits for powers, after optional white space.
    size_t s = 0;
    // The white space before a suffix is consumed only when a letter follows it. Otherwise it is
    // left for the separator check in ReadCommand.
    while (IsSpace(c.peek(s)))
        ++s;
    if (IsAlpha(c.peek(s))) {
        c.skip(s);
        const size_t us = c.pos();
        while (IsAlpha(c.peek()) || c.peek() == '/' || IsDigit(c.peek()))
            c.skip();
        std::string_view unit = c.from(us);
        if (unit.size() > 12)
            throw Failure{kSuffixTooLong};
        for (char ch : unit)
            p.unit.push_back(Upper(ch));
    }
    return true;
}

// The closing quote must match the opening one, so the other kind of quote is plain content.
// Reaching the end unclosed gives -151. For example 'it''s' yields it's.
Parameter ReadString(Cursor &c) {
    const char quote = c.peek();
    c.skip();
    Parameter p;
    p.kind = Parameter::Kind::String;
    for (;;) {
        if (c.done())
            throw Failure{kInvalidStringData};
        const char ch = c.peek();
        c.skip();
        if (ch == quote) {
            if (c.peek() != quote)
                break;
            c.skip(); // a doubled quote stands for one
        }
        p.text.push_back(ch);
    }
    return p;
}

Parameter ReadParameter(Cursor &c) {
    Parameter p;
    const char ch = c.peek();
    if (ch == '"' || ch == '\'')
        return ReadString(c);
    // Character data uses the mnemonic character set but is not split into name and suffix: the
    // digits stay in text. More than 12 characters gives -141.
    if (IsAlpha(ch)) {
        const size_t start = c.pos();
        while (IsAlpha(c.peek()) || IsDigit(c.peek()) || c.peek() == '_')
            c.skip();
        if (c.pos() - start > kMaxMnemonic)
            throw Failure{kInvalidCharacterData};
        p.kind = Parameter::Kind::Character;
        for (char x : c.from(start))
            p.text.push_back(Upper(x));
        return p;
    }
    if (ReadNumber(c, p))
        return p;
    throw Failure{kSyntaxError};
}

// After the header only the end, ';' or white space may follow, so "VOLT,3" gives -111. After each
// parameter only ',' or the end or ';' may follow, so "1 2" gives -103. An empty slot as in "1,,2"
// fails in ReadParameter with -102.
Command ReadCommand(Cursor &c) {
    Command cmd;
    cmd.header = ReadHeader(c);
    if (c.done() || c.peek() == ';')
        return cmd;
    if (!IsSpace(c.peek()))
        throw Failure{kHeaderSeparatorError};
    c.skipSpace();
    if (c.done() || c.peek() == ';')
        return cmd;
    for (;;) {
        cmd.params.push_back(ReadParameter(c));
        c.skipSpace();
        if (c.done() || c.peek() == ';')
            return cmd;
        if (c.peek() != ',')
            throw Failure{kInvalidSeparator};
        c.skip();
        c.skipSpace();
    }
}

} // namespace

// Empty or all-blank text yields no commands and error 0.
ProgramMessage ParseProgramMessage(std::string_view text) {
    ProgramMessage message;
    Cursor c(text);
    c.skipSpace();
    if (c.done())
        return message;
    for (;;) {
        // start marks the current command, so the error detail begins at that command rather than
        // at the message start.
        const size_t start = c.pos();
        try {
            message.commands.push_back(ReadCommand(c));
        } catch (const Failure &f) {
            message.error = f.code;
            message.errorDetail =
                std::string(text.substr(start, c.pos() - start + 1).substr(0, 40));
            // Keep the error text printable whatever the client sent.
            for (char &ch : message.errorDetail)
                if (static_cast<unsigned char>(ch) < 0x20 ||
                    static_cast<unsigned char>(ch) > 0x7E || ch == '"')
                    ch = '.';
            return message;
        }
        // After ReadCommand returns, the cursor stands at the end or on a ';'.
        if (c.done())
            return message;
        c.skip(); // ';'
        c.skipSpace();
        if (c.done())
            return message; // a trailing ';' ends the message
    }
}

} // namespace kmrd::scpi
