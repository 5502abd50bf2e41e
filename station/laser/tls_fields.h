// Operator-entered values turned into the words of a laser frame. A value that does not
// fit its words is refused here, so a frame is never longer than its N declares.
#pragma once

#include <QString>
#include <cstdint>

namespace station {

enum class FieldProblem { None, NotANumber, Negative, TooLarge };

struct FieldValue {
    FieldProblem problem = FieldProblem::NotANumber;
    uint64_t value = 0;
    bool ok() const { return problem == FieldProblem::None; }
};

// Single wavelength (nm text) to pm: scaled first, then the fraction dropped, worked on
// the decimal digits so "1550.123" gives 1550123 (binary floating point would give 1550122).
FieldValue WavelengthTextToPmScaled(const QString &nmText);
// Sweep limit (nm text) to pm: the fraction dropped first, then scaled (1260.7 -> 1260000).
FieldValue WavelengthTextToPmWhole(const QString &nmText);
// Sweep speed (nm/s text), rounded to a whole number; must fit one 16-bit word.
FieldValue SpeedTextToWord(const QString &speedText);

} // namespace station
