// Entered values to frame fields: how the fraction is dropped, and what is refused because
// it cannot fit the words the frame declares.
#include "laser/tls_fields.h"

#include <gtest/gtest.h>

using namespace station;

namespace {

// One input text with its expected problem. The value is expected only when the problem is None.
struct FieldCase {
    const char *text;
    FieldProblem problem;
    uint64_t value;
};

void Check(FieldValue (*convert)(const QString &), const char *what,
           std::initializer_list<FieldCase> cases) {
    for (const auto &c : cases) {
        const FieldValue v = convert(QString::fromLatin1(c.text));
        EXPECT_EQ(static_cast<int>(v.problem), static_cast<int>(c.problem))
            << what << " " << c.text;
        // Values are checked only for accepted input, so refused cases may carry 0.
        if (c.problem == FieldProblem::None) {
            EXPECT_EQ(v.value, c.value) << what << " " << c.text;
        }
    }
}

TEST(TlsFields, SingleWavelengthIsScaledBeforeTheFractionIsDropped) {
    // The text is scaled by 1000 before the fraction goes, so 1550.1234 gives 1550123. The largest
    // accepted result is 4294967295, the top of 32-bit unsigned, so 4294967.296 is refused.
    Check(
        WavelengthTextToPmScaled, "scaled",
        {
            {"1550", FieldProblem::None, 1550000},
            {"1550.000", FieldProblem::None, 1550000},
            {"1550.1234", FieldProblem::None, 1550123},
            {"1550.123", FieldProblem::None, 1550123}, // 1550.123 * 1000 is 1550122.99.. in binary
            {"1260.7", FieldProblem::None, 1260700},
            {" 1300 ", FieldProblem::None, 1300000},
            {".5", FieldProblem::None, 500},
            {"1.55e3", FieldProblem::None, 1550000},
            {"-0", FieldProblem::None, 0},
            {"4294967.295", FieldProblem::None, 4294967295u},
            {"4294967.296", FieldProblem::TooLarge, 0},
            {"99999999999999", FieldProblem::TooLarge, 0},
            {"-1550", FieldProblem::Negative, 0},
            {"", FieldProblem::NotANumber, 0},
            {"abc", FieldProblem::NotANumber, 0},
            {"15a0", FieldProblem::NotANumber, 0},
            {"1.2.3", FieldProblem::NotANumber, 0},
            {"nan", FieldProblem::NotANumber, 0},
        });
}

TEST(TlsFields, SweepLimitDropsTheFractionBeforeScaling) {
    // The fraction is dropped first, so 1260.7 gives 1260000 and 4294967.9 still fits as
    // 4294967000. 4294968 times 1000 exceeds 4294967295 and is refused.
    Check(WavelengthTextToPmWhole, "whole",
          {
              {"1260.7", FieldProblem::None, 1260000},
              {"1340", FieldProblem::None, 1340000},
              {"4294967.9", FieldProblem::None, 4294967000u},
              {"4294968", FieldProblem::TooLarge, 0},
              {"-1260", FieldProblem::Negative, 0},
              {"x", FieldProblem::NotANumber, 0},
          });
}

TEST(TlsFields, SpeedIsRoundedAndMustFitOneWord) {
    // The speed is rounded to the nearest whole, halves to even, then checked against a 16-bit
    // word. 65535.6 rounds to 65536 and is refused. -0.4 rounds to zero and is accepted, but -1 is
    // Negative.
    Check(SpeedTextToWord, "speed",
          {
              {"20", FieldProblem::None, 20},
              {"99.6", FieldProblem::None, 100},
              {"20.5", FieldProblem::None, 20}, // halves to the even neighbour
              {"21.5", FieldProblem::None, 22},
              {"65535", FieldProblem::None, 65535},
              {"65535.6", FieldProblem::TooLarge, 0},
              {"70000", FieldProblem::TooLarge, 0},
              {"-0.4", FieldProblem::None, 0},
              {"-1", FieldProblem::Negative, 0},
              {"fast", FieldProblem::NotANumber, 0},
              {"inf", FieldProblem::NotANumber, 0},
          });
}

} // namespace
