// The warning given before a scan that reaches beyond the calibrated ranges.
#include "calibration_fixture.h"

namespace caltest {
namespace {

// Builds the expected warning, with the calibrated and requested wavelengths as whole nm.
std::string Warning(const char *what, const char *edge, const char *comparison, int calibrated,
                    int requested) {
    return std::string("Cal.") + what + " " + edge + "WL [" + std::to_string(calibrated) +
           " nm]\n is " + comparison + " than TLS scan " + edge + "WL [" +
           std::to_string(requested) +
           " nm].\n\nIt can cause larger measurement error.\nPlease set correct TLS scan WL range.";
}

struct RangeCase {
    const char *name;
    int clockKind;
    // Power-reference bounds are in pm, so 1527900 is 1527.9 nm.
    float refStart; // pm
    float refStop;
    int start;
    int stop;
    std::string expected; // empty: no warning
};

// The cases show that only clock kind 2 checks the clock range. The clock start 1525.3 is shown as
// 1525 and the clock stop 1568.7 is rounded up to 1569, so a requested stop of 1569 passes.
// Power-reference bounds are truncated, 1527.9 to 1527 and 1567.9 to 1567, so a requested stop of
// 1568 warns and 1567 passes.
TEST_F(CalibrationTest, RangeCheckGivesTheFirstWarningThatApplies) {
    // The clock table covers 1525.3 .. 1568.7 nm.
    const RangeCase cases[] = {
        {"clock start", 2, 1500000, 1600000, 1520, 1570,
         Warning("Frequency-Clock", "Start", "high", 1525, 1520)},
        {"clock stop, rounded up", 2, 1500000, 1600000, 1525, 1570,
         Warning("Frequency-Clock", "Stop", "lower", 1569, 1570)},
        {"clock stop at the rounded bound", 2, 1500000, 1600000, 1525, 1569, ""},
        {"power-ref start, truncated", 2, 1527900, 1567900, 1526, 1560,
         Warning("Power-Ref", "Start", "higher", 1527, 1526)},
        {"power-ref stop, truncated", 2, 1527900, 1567900, 1530, 1568,
         Warning("Power-Ref", "Stop", "lower", 1567, 1568)},
        {"inside both", 2, 1527900, 1567900, 1530, 1567, ""},
        {"clock range ignored without a clock table", 0, 1500000, 1600000, 1500, 1600, ""},
        {"power-ref start without a clock table", 1, 1527900, 1567900, 1500, 1567,
         Warning("Power-Ref", "Start", "higher", 1527, 1500)},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        doc->ClockKind = c.clockKind;
        doc->FclkStart = 1525.3f;
        doc->FclkStop = 1568.7f;
        doc->PowerRefStart = c.refStart;
        doc->PowerRefStop = c.refStop;
        // The box appears even with ShowMessages at 0.
        globals.ShowMessages = 0; // shown all the same
        const int result = doc->CheckCalibrationRange(c.start, c.stop);
        if (c.expected.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(g_boxes.empty());
        } else {
            // A warning returns -3, with a single box using icon 0.
            EXPECT_EQ(result, -3);
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_EQ(g_boxes[0].title, "Lumavo Error");
            EXPECT_EQ(g_boxes[0].text, c.expected);
            EXPECT_EQ(g_boxes[0].icon, 0);
        }
    }
}

TEST_F(CalibrationTest, RangeCheckSurvivesAnUncalibratedRecord) {
    doc->ClockKind = 2;
    // These values are far outside int range, and the text shows 2147483647, the largest int, as
    // the calibrated wavelength.
    doc->FclkStart = 3.0e12f;
    doc->FclkStop = -3.0e12f;
    EXPECT_EQ(doc->CheckCalibrationRange(1500, 1600), -3);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("[2147483647 nm]"), std::string::npos);
}

} // namespace
} // namespace caltest
