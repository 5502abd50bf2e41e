/*
 * Turns operator text into the integer words of a laser frame: wavelengths in nm become pm through
 * ToPm, and the speed becomes one 16-bit word. Plain decimals are worked digit by digit, while
 * other numeric forms go through double. Each result carries a FieldProblem, and its value is 0
 * unless the problem is None.
 */
#include "laser/tls_fields.h"

#include <QRegularExpression>
#include <cmath>

namespace station {

namespace {

constexpr uint64_t kMaxPm = 0xFFFFFFFFull; // one 32-bit field

struct Decimal {
    bool negative = false;
    QString whole; // digits, may be empty
    QString fraction;
};

bool SplitDecimal(const QString &text, Decimal &out) {
    // Accepts an optional sign, digits and an optional fraction, but at least one digit group must
    // be non-empty. So "." and "-" fail, while ".5" and "7." pass.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([+-]?)(\d*)(?:\.(\d*))?\s*$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    out.negative = m.captured(1) == QLatin1String("-");
    out.whole = m.captured(2);
    out.fraction = m.captured(3);
    return true;
}

// whole * 1000 + the first three fraction digits when withFraction; checked against 32 bits.
FieldValue ToPm(const QString &nmText, bool withFraction) {
    Decimal d;
    if (!SplitDecimal(nmText, d)) {
        // Exponent forms ("1.55e3") still count as numbers; they take the floating-point road.
        bool ok = false;
        const double v = nmText.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return {FieldProblem::NotANumber, 0};
        // A negative value that truncates to zero pm, such as -0.0001 with the fraction, is taken
        // as 0 rather than refused.
        if (v < 0 && (withFraction ? std::trunc(v * 1000.0) : std::trunc(v)) != 0)
            return {FieldProblem::Negative, 0};
        const double pm = withFraction ? std::trunc(v * 1000.0) : std::trunc(v) * 1000.0;
        if (pm > static_cast<double>(kMaxPm))
            return {FieldProblem::TooLarge, 0};
        return {FieldProblem::None, static_cast<uint64_t>(std::max(pm, 0.0))};
    }
    QString whole = d.whole;
    // Leading zeros are stripped so the length test counts only significant digits.
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    // Any whole part of eleven or more digits exceeds the 32-bit limit once scaled. Refusing it
    // here also keeps toULongLong and the multiplication inside 64 bits.
    if (whole.size() > 10)
        return {d.negative ? FieldProblem::Negative : FieldProblem::TooLarge, 0};
    uint64_t pm = whole.isEmpty() ? 0 : whole.toULongLong() * 1000;
    if (withFraction)
        pm += d.fraction.left(3).leftJustified(3, QLatin1Char('0')).toULongLong();
    // "-0" and "-0.000" pass as 0.
    if (d.negative && pm != 0)
        return {FieldProblem::Negative, 0};
    if (pm > kMaxPm)
        return {FieldProblem::TooLarge, 0};
    return {FieldProblem::None, pm};
}

} // namespace

FieldValue WavelengthTextToPmScaled(const QString &nmText) {
    return ToPm(nmText, true);
}

FieldValue WavelengthTextToPmWhole(const QString &nmText) {
    return ToPm(nmText, false);
}

FieldValue SpeedTextToWord(const QString &speedText) {
    bool ok = false;
    const double v = speedText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return {FieldProblem::NotANumber, 0};
    // Halves go to the even neighbour, as the original platform's conversion did.
    const double rounded = std::nearbyint(v);
    // -0.4 rounds to -0.0, which is not below 0, so it passes as 0. 65535.4 fits, while 65535.6 is
    // refused.
    if (rounded < 0)
        return {FieldProblem::Negative, 0};
    if (rounded > 65535)
        return {FieldProblem::TooLarge, 0};
    return {FieldProblem::None, static_cast<uint64_t>(rounded)};
}

} // namespace station
