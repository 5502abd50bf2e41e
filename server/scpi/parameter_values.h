// Typed values out of parameters: numbers in the unit a setting is kept in (with the suffixes
// that unit accepts, and MINimum/MAXimum/DEFault), booleans, and choices among mnemonics.
// Each gives the standard error code instead of a value when the parameter does not fit.
#pragma once

#include "program_message.h"

#include <initializer_list>
#include <string_view>

namespace kmrd::scpi {

enum class Unit {
    None,
    Wavelength, // nm; NM, PM, UM
    Speed,      // nm/s; NM/S, PM/S
    Level,      // dB; DB
    Power,      // dBm; DBM
};

struct NumberSpec {
    Unit unit = Unit::None;
    double min = 0;
    double max = 0;
    double def = 0;
    bool integer = false; // rounded to the nearest whole number
};

struct NumberValue {
    int error = 0;
    double value = 0;
};
NumberValue ToNumber(const Parameter &p, const NumberSpec &allowed);

struct BoolValue {
    int error = 0;
    bool value = false;
};
BoolValue ToBool(const Parameter &p);

struct ChoiceValue {
    int error = 0;
    int index = -1;
};
// choices are written like tree nodes ("DEVice", "REAL"): the short or the long form matches.
ChoiceValue ToChoice(const Parameter &p, std::initializer_list<std::string_view> choices);

// True when p is the mnemonic written in pattern form (short or long, any case).
bool IsMnemonic(const Parameter &p, std::string_view pattern);

} // namespace kmrd::scpi
