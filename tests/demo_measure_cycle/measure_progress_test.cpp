// The main window's progress bar: what it shows from the core's reports, and when it shows.
#include "mainwindow/measure_progress_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kmrdemo {
namespace {

using Stage = station::MeasurementProgress::Stage;

// Sets only the fields the view reads: the stage, both estimates, the elapsed time and the
// fraction.
station::MeasurementProgress report(Stage stage, double sweepMs, double transferMs,
                                    double elapsedMs, double fraction) {
    station::MeasurementProgress p;
    p.stage = stage;
    p.expectedSweepMs = sweepMs;
    p.expectedTransferMs = transferMs;
    p.elapsedMs = elapsedMs;
    p.fraction = fraction;
    return p;
}

// The percent is the fraction times 100 as a whole number, clamped to 0..100, with NaN giving 0.
// Times are shown in seconds to one decimal. A zero or NaN transfer estimate drops the transfer
// part, and a negative or NaN time shows as 0.0. text(1) is English and text(2) is Chinese.
TEST(MeasureProgressView, ShowsTheExpectedTimesAgainstTheElapsedTime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        station::MeasurementProgress progress;
        int percent;
        const char *english;
        const char *chinese;
    };
    const Case cases[] = {
        {"scan just started", report(Stage::Starting, 0, 0, 0, 0), 0, "Starting the scan",
         "正在启动扫描"},
        {"sweeping", report(Stage::Sweeping, 500, 800, 300, 0.23), 23,
         "Sweep 0.5 s + transfer 0.8 s: 0.3 s elapsed", "扫描 0.5 s + 传输 0.8 s：已用 0.3 s"},
        {"transferring", report(Stage::Transferring, 500, 800, 1200, 0.923), 92,
         "Sweep 0.5 s + transfer 0.8 s: 1.2 s elapsed", "扫描 0.5 s + 传输 0.8 s：已用 1.2 s"},
        // The core holds the fraction below 1 while the scan outlasts the estimate.
        {"slower than expected", report(Stage::Transferring, 500, 800, 4000, 0.99), 99,
         "Sweep 0.5 s + transfer 0.8 s: 4.0 s elapsed", "扫描 0.5 s + 传输 0.8 s：已用 4.0 s"},
        {"align scan, no transfer estimate", report(Stage::Sweeping, 80000, 0, 61500, 0.77), 77,
         "Sweep 80.0 s: 61.5 s elapsed", "扫描 80.0 s：已用 61.5 s"},
        {"done", report(Stage::Done, 500, 800, 1300, 1.0), 100,
         "Sweep 0.5 s + transfer 0.8 s: 1.3 s elapsed", "扫描 0.5 s + 传输 0.8 s：已用 1.3 s"},
        {"numbers out of range", report(Stage::Sweeping, -5, nan, nan, 1.7), 100,
         "Sweep 0.0 s: 0.0 s elapsed", "扫描 0.0 s：已用 0.0 s"},
        {"fraction not a number", report(Stage::Sweeping, 500, 800, 100, nan), 0,
         "Sweep 0.5 s + transfer 0.8 s: 0.1 s elapsed", "扫描 0.5 s + 传输 0.8 s：已用 0.1 s"},
        {"negative fraction", report(Stage::Sweeping, 500, 800, 0, -0.2), 0,
         "Sweep 0.5 s + transfer 0.8 s: 0.0 s elapsed", "扫描 0.5 s + 传输 0.8 s：已用 0.0 s"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh view for each case, so no shown state or percent carries over.
        MeasureProgressView view;
        view.begin();
        view.update(k.progress);
        EXPECT_EQ(view.percent(), k.percent);
        EXPECT_EQ(view.text(1), k.english);
        EXPECT_EQ(view.text(2), k.chinese);
    }
}

TEST(MeasureProgressView, AppearsWithTheFirstReportAndGoesAtTheEndOfTheRun) {
    MeasureProgressView view;
    view.begin();
    // begin alone does not show the bar; only an update does.
    EXPECT_FALSE(view.shown()) << "a power reading reports nothing and shows no bar";
    view.update(report(Stage::Sweeping, 500, 800, 900, 0.69));
    EXPECT_TRUE(view.shown());
    // The next measurement of a repeat run: the bar stays, back at the start.
    view.begin();
    EXPECT_TRUE(view.shown());
    EXPECT_EQ(view.percent(), 0);
    EXPECT_EQ(view.text(1), "Starting the scan");
    // end hides the bar and clears the percent back to 0.
    view.end();
    EXPECT_FALSE(view.shown());
    EXPECT_EQ(view.percent(), 0);
}

} // namespace
} // namespace kmrdemo
