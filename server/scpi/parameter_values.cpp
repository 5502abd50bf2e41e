/*
 * Converts parsed parameters into the typed values handlers use: numbers with unit and range
 * checks, booleans and choices from a fixed list. Each converter returns either a value or an
 * error code. Words match in long or short form, the same way header nodes do.
 */
#include "parameter_values.h"

#include "error_queue.h"

#include <cctype>
#include <cmath>
#include <string>

namespace kmrd::scpi {
namespace {

struct Suffix {
    Unit unit;
    std::string_view text;
    double scale;
};

// Scales convert to the base unit of each kind: 1550000 PM and 1.55 UM both become 1550 nm.
constexpr Suffix kSuffixes[] = {
    {Unit::Wavelength, "NM", 1.0}, {Unit::Wavelength, "PM", 1e-3}, {Unit::Wavelength, "UM", 1e3},
    {Unit::Speed, "NM/S", 1.0},    {Unit::Speed, "PM/S", 1e-3},    {Unit::Level, "DB", 1.0},
    {Unit::Power, "DBM", 1.0},
};

} // namespace

bool IsMnemonic(const Parameter &p, std::string_view pattern) {
    if (p.kind != Parameter::Kind::Character)
        return false;
    std::string longForm, shortForm;
    for (char c : pattern) {
        longForm.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        // Short forms keep every character that is not lowercase: "MINimum" matches "MINIMUM" or
        // "MIN". p.text is compared as it is, so it must already be upper case.
        if (!std::islower(static_cast<unsigned char>(c)))
            shortForm.push_back(c);
    }
    return p.text == longForm || p.text == shortForm;
}

NumberValue ToNumber(const Parameter &p, const NumberSpec &allowed) {
    NumberValue v;
    // MIN, MAX and DEF return the spec's own bounds or default, with no range check.
    if (p.kind == Parameter::Kind::Character) {
        if (IsMnemonic(p, "MINimum"))
            v.value = allowed.min;
        else if (IsMnemonic(p, "MAXimum"))
            v.value = allowed.max;
        else if (IsMnemonic(p, "DEFault"))
            v.value = allowed.def;
        else
            v.error = err::kDataType;
        return v;
    }
    if (p.kind != Parameter::Kind::Numeric) {
        v.error = err::kDataType;
        return v;
    }
    double scale = 1.0;
    if (!p.unit.empty()) {
        // A unit on a unitless spec gives -138, and a unit that does not belong to the spec's kind
        // gives -131.
        if (allowed.unit == Unit::None) {
            v.error = err::kSuffixNotAllowed;
            return v;
        }
        bool found = false;
        for (const Suffix &s : kSuffixes)
            if (s.unit == allowed.unit && s.text == p.unit) {
                scale = s.scale;
                found = true;
            }
        if (!found) {
            v.error = err::kInvalidSuffix;
            return v;
        }
    }
    double value = p.number * scale;
    // Rounding comes before the range check: for a byte mask 255.4 becomes 255 and passes, while
    // 255.6 becomes 256 and fails with -222.
    if (allowed.integer)
        value = std::round(value);
    // The negated test also rejects a NaN value, because every comparison with NaN is false.
    if (!(value >= allowed.min && value <= allowed.max)) {
        v.error = err::kDataOutOfRange;
        return v;
    }
    v.value = value;
    return v;
}

BoolValue ToBool(const Parameter &p) {
    BoolValue v;
    if (p.kind == Parameter::Kind::Numeric && p.unit.empty()) {
        // Numbers are rounded first, so 0.4 is false and 0.6 is true. A number with a unit falls
        // through and gets -104.
        v.value = std::round(p.number) != 0;
    } else if (IsMnemonic(p, "ON")) {
        v.value = true;
    } else if (IsMnemonic(p, "OFF")) {
        v.value = false;
    } else {
        // An unknown word gives -224, and any other kind of parameter gives -104.
        v.error =
            p.kind == Parameter::Kind::Character ? err::kIllegalParameterValue : err::kDataType;
    }
    return v;
}

ChoiceValue ToChoice(const Parameter &p, std::initializer_list<std::string_view> choices) {
    ChoiceValue v;
    if (p.kind != Parameter::Kind::Character) {
        v.error = err::kDataType;
        return v;
    }
    int i = 0;
    for (std::string_view c : choices) {
        if (IsMnemonic(p, c)) {
            // The index is the choice's position in the list, so callers depend on the order in
            // which they list the words.
            v.index = i;
            return v;
        }
        ++i;
    }
    v.error = err::kIllegalParameterValue;
    return v;
}

} // namespace kmrd::scpi
