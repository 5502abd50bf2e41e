/*
 * Checks that leadingNumber reads the number at the start of the text, skipping leading blanks and
 * trailing text, and gives 0 when none starts it. It also reads "1 260.5" as 1260.5 and "7e" as 7.
 * Checks that formatFixed rounds to the given decimals without printing -0.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

namespace station {
namespace {

TEST(LeadingNumber, ReadsTheNumberAtTheStartLikeTheTextBoxes) {
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"-3.0", -3.0}, {"3", 3.0},     {" -3.5 dB", -3.5},  {"abc", 0.0},   {"", 0.0},
        {"-", 0.0},     {".5", 0.5},    {"1 260.5", 1260.5}, {"1e2", 100.0}, {"2.5E-1x", 0.25},
        {"7e", 7.0},    {"1.2.3", 1.2}, {"+4", 4.0},         {"\t12", 12.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(FormatFixed, RoundsToTheGivenDecimalsWithoutNegativeZero) {
    EXPECT_EQ(formatFixed(1550.12345, 3), "1550.123");
    EXPECT_EQ(formatFixed(0.00996, 4), "0.0100");
    EXPECT_EQ(formatFixed(-0.0001, 3), "0.000");
    EXPECT_EQ(formatFixed(-2.5, 3), "-2.500");
    EXPECT_EQ(formatFixed(3.0, 0), "3");
    EXPECT_DOUBLE_EQ(roundedAsText(0.012345, 4), 0.0123);
}

} // namespace
} // namespace station
