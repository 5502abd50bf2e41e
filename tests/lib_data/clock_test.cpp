// Frequency clock evaluation: threshold segments, fringe centres, wavelength assignment
// for the three clock kinds, and the spacing check.
#include "sweep_fixture.h"

#include <cstdio>
#include <ostream>

namespace datatest {
namespace {

using lumavo::kDataClock;

class ClockTest : public SweepTest {};

TEST_F(ClockTest, SegmentsFollowTheSweepSpanAndLeaveOutTheLast200Samples) {
    // 10000 samples over 1520..1570 nm at the initial 50 GHz: d = 2, 25 segments of 400.
    Sweep sweep;
    sweep.bowPm = 0.0;
    std::vector<uint16_t> clock(10000);
    for (int i = 0; i < 10000; ++i)
        clock[size_t(i)] = static_cast<uint16_t>(1000 + (i * 7919) % 5000 + i / 10);
    for (int i = 9800; i < 10000; ++i)
        clock[size_t(i)] = 65000; // the sweep's end must not set any threshold
    settings.StartWL = 1520;
    settings.StopWL = 1570;
    settings.SampleCount = 10000;
    ASSERT_EQ(DeliverChannel(kDataClock, clock), 1);
    data->EvaluateClock();

    ASSERT_EQ(data->SegmentCount, 25);
    for (int k = 0; k < 25; ++k) {
        // Segment 0 holds samples 0..400; segment k then starts one past 400·k.
        const int from = k == 0 ? 0 : 400 * k + 1;
        const int to = k == 24 ? 9800 : 400 * (k + 1) + 1;
        EXPECT_EQ(data->SegmentEnd[k], to) << k;
        const auto [lo, hi] = std::minmax_element(clock.begin() + from, clock.begin() + to);
        EXPECT_FLOAT_EQ(data->SegmentHeight[k], float(*hi - *lo) / 5.0f) << k;
        EXPECT_FLOAT_EQ(data->SegmentLevel[k], float(*lo + *hi) / 5.0f) << k;
    }
}

TEST_F(ClockTest, SegmentsAreCappedAt300) {
    // A 1000 nm span asks for 500 segments (300 at most); 599 samples then give segments
    // of one sample, and the walk over 399 samples would close 397 of them.
    settings.StartWL = 1000;
    settings.StopWL = 2000;
    settings.SampleCount = 599;
    ASSERT_EQ(DeliverChannel(kDataClock, std::vector<uint16_t>(599, 100)), 1);
    data->EvaluateClock();
    EXPECT_EQ(data->SegmentCount, 300);
    EXPECT_EQ(data->SegmentEnd[298], 300);
    EXPECT_EQ(data->SegmentEnd[299], 399) << "the rest of the walk belongs to the last one";
}

struct KindCase {
    const char *name;
    int kind;
    double startNm, stopNm;
    double bowPm, shiftPm;
    int clockOffsetMhz;
};
void PrintTo(const KindCase &c, std::ostream *os) {
    *os << c.name;
}

class ClockKindTest : public ClockTest, public ::testing::WithParamInterface<KindCase> {
protected:
    // Configures the calibration for the kind and returns the physical clock it describes.
    Clock Calibrate(const KindCase &c) {
        doc->ClockKind = c.kind;
        doc->ClockOffset = c.clockOffsetMhz;
        const double offset = c.clockOffsetMhz / 1000.0;
        if (c.kind == 0)
            return GridClock(offset);
        if (c.kind == 1) {
            doc->BaseFrequency = 190012.345;
            doc->CalFsr = 49.875;
            return Clock{GridLines(190012.345 - 49.875 * 100, 49.875, 200000.0, offset)};
        }
        // A table of lines in MHz with uneven spacing around 50 GHz.
        std::vector<double> peaks;
        int n = 0;
        for (double f = 188000000.0; f < 200000000.0 && n < 1024; ++n) {
            doc->ClockTable[n] = static_cast<int32_t>(f);
            peaks.push_back(f / 1000.0 - offset);
            f += 50000.0 + 50.0 * std::sin(n * 0.37);
        }
        doc->ClockCount = n;
        doc->CalFsr = 50.0;
        return Clock{peaks};
    }
};

TEST_P(ClockKindTest, FringesGetTheWavelengthsTheSweepReallyHadThere) {
    const KindCase c = GetParam();
    Sweep sweep;
    sweep.startNm = c.startNm;
    sweep.stopNm = c.stopNm;
    sweep.bowPm = c.bowPm;
    sweep.shiftPm = c.shiftPm;
    const Clock clock = Calibrate(c);
    ScanClock(sweep, clock);

    ASSERT_EQ(data->ClockValid, 1)
        << (g_boxes.empty() ? "" : g_boxes[0].text) << " centres " << data->CentreCount << " valid "
        << data->ValidPeaks << " peaks " << data->PeakCount << " valleys " << data->ValleyCount;
    EXPECT_EQ(job.LastError, 0);
    EXPECT_TRUE(g_boxes.empty());
    // Every fringe of the sweep but the partial ones at its ends.
    const double fringes = (kLightGhzNm / c.startNm - kLightGhzNm / c.stopNm) / 50.0;
    EXPECT_GE(data->ValidPeaks, int(fringes) - 3);
    EXPECT_EQ(data->ValidPeaks, data->CentreCount);
    double worst = 0.0;
    for (int k = 0; k < data->ValidPeaks; ++k) {
        // The frequency is one of the clock's true peaks ...
        const double f = data->PeakFrequency[k];
        const auto nearest =
            std::min_element(clock.peaksGhz.begin(), clock.peaksGhz.end(), [f](double a, double b) {
                return std::fabs(a - f) < std::fabs(b - f);
            });
        ASSERT_NEAR(f, *nearest, 0.02) << "fringe " << k;
        // ... and the sweep really was at its wavelength at the fringe's centre.
        const double truePm = sweep.At(data->PeakPosition[k]) * 1000.0;
        worst = std::max(worst, std::fabs(truePm - data->PeakWavelength[k]));
    }
    EXPECT_LT(worst, 0.3) << "pm";
    RecordProperty("worst_pm", std::to_string(worst));
    EXPECT_NEAR(data->Fsr, c.kind == 1 ? 49.875 : 50.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClockKindTest,
                         ::testing::Values(KindCase{"Grid", 0, 1520, 1570, 30, 0, 0},
                                           KindCase{"GridWithOffset", 0, 1530, 1565, -40, 0, 300},
                                           KindCase{"BaseAndFsr", 1, 1520, 1570, 30, 0, 0},
                                           KindCase{"BaseAndFsrWithOffset", 1, 1545, 1600, 25, 0,
                                                    -150},
                                           KindCase{"Table", 2, 1520, 1570, 30, 0, 0},
                                           KindCase{"TableWithOffset", 2, 1510, 1580, -20, 0, 250},
                                           // Sweeps that start beside the nominal start wavelength.
                                           KindCase{"GridLateStart", 0, 1550, 1560, 0, 150, 0},
                                           KindCase{"GridEarlyStart", 0, 1551, 1561, 0, -150, 0},
                                           KindCase{"TableLateStart", 2, 1550, 1560, 0, 150, 0},
                                           KindCase{"TableEarlyStart", 2, 1551, 1561, 0, -150, 0}),
                         CaseName());

struct GridLineCase {
    const char *name;
    int startWL;
    double shiftPm;
    double firstLineGhz;
};
void PrintTo(const GridLineCase &c, std::ostream *os) {
    *os << c.name;
}

class GridLineTest : public ClockTest, public ::testing::WithParamInterface<GridLineCase> {};

TEST_P(GridLineTest, FirstFringeSnapsToTheNearestGridLine) {
    // From 1550 nm, f0 = 193414.5 GHz: the line at or below is 193400 GHz, 103.6 pm in.
    // A first fringe more than 180 pm beyond it is the next line down (193350), one more
    // than 180 pm before it the next line up.
    const GridLineCase c = GetParam();
    doc->ClockKind = 0;
    Sweep sweep;
    sweep.startNm = c.startWL;
    sweep.stopNm = c.startWL + 10;
    sweep.samples = 5000;
    sweep.bowPm = 0.0;
    sweep.shiftPm = c.shiftPm;
    ScanClock(sweep, GridClock());
    ASSERT_EQ(data->ClockValid, 1);
    EXPECT_FLOAT_EQ(data->PeakFrequency[0], static_cast<float>(c.firstLineGhz));
    EXPECT_FLOAT_EQ(data->PeakFrequency[1], static_cast<float>(c.firstLineGhz - 50.0));
}

INSTANTIATE_TEST_SUITE_P(Kind0, GridLineTest,
                         ::testing::Values(GridLineCase{"LineBelowStart", 1550, 0.0, 193400.0},
                                           GridLineCase{"OneLineFurther", 1550, 150.0, 193350.0},
                                           GridLineCase{"LineBelowStart1551", 1551, 0.0, 193250.0},
                                           GridLineCase{"OneLineBack", 1551, -150.0, 193300.0}),
                         CaseName());

TEST_F(ClockTest, Kind0TwoPointCorrectionMovesTheFrequencies) {
    doc->ClockKind = 0;
    doc->CorrFreq1 = 191000;
    doc->CorrFreq2 = 196000;
    doc->CorrShift1 = 200;  // MHz
    doc->CorrShift2 = -400; // MHz
    Sweep sweep;
    ScanClock(sweep, GridClock());
    ASSERT_EQ(data->ClockValid, 1);
    for (int k = 0; k < data->ValidPeaks; k += 17) {
        // Uncorrected the fringes lie on the grid; corrected they follow the line through
        // (191000, +0.2 GHz) and (196000, -0.4 GHz).
        const double grid = std::round(data->PeakFrequency[k] / 50.0) * 50.0;
        const double shift = 0.2 + (grid - 191000.0) * (-0.6 / 5000.0);
        EXPECT_NEAR(data->PeakFrequency[k], grid + shift, 0.016) << k;
    }
}

std::string SpacingText(double measured, double calibration) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "Can't get correct Frequency Clock Signal:\nMeasured FSR = %0.1fGHz, "
                  "Calibration FSR = %0.1fGHz.\nPlease check TLS sweep setting and external "
                  "Frequency Clock Signal.\n\nTry again after problem fixed.",
                  measured, calibration);
    return text;
}

struct SpacingCase {
    const char *name;
    double clockSpacing; // GHz, of the physical clock
    bool fails;
};
void PrintTo(const SpacingCase &c, std::ostream *os) {
    *os << c.name;
}

class SpacingTest : public ClockTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(SpacingTest, MeanSpacingIsHeldAgainstTheCalibration) {
    const SpacingCase c = GetParam();
    doc->ClockKind = 1;
    doc->BaseFrequency = 190000.0;
    doc->CalFsr = 50.0;
    Sweep sweep;
    sweep.bowPm = 0.0;
    ScanClock(sweep, Clock{GridLines(185000.0, c.clockSpacing, 200000.0)});

    EXPECT_EQ(data->ClockValid, c.fails ? 0 : 1);
    EXPECT_EQ(job.LastError, c.fails ? -21 : 0);
    EXPECT_EQ(job.StopFlag, c.fails ? 1 : 0);
    if (!c.fails) {
        EXPECT_TRUE(g_boxes.empty());
        return;
    }
    // The measured FSR is the mean nominal spacing of the accepted fringes.
    const int v = data->ValidPeaks;
    ASSERT_GE(v, 2);
    const double mean =
        (double(data->NominalFrequency[0]) - data->NominalFrequency[v - 1]) / (v - 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].title, "Lumavo Error");
    EXPECT_EQ(g_boxes[0].icon, 0);
    EXPECT_EQ(g_boxes[0].text, SpacingText(mean, 50.0));
}

INSTANTIATE_TEST_SUITE_P(Fsr, SpacingTest,
                         ::testing::Values(SpacingCase{"Matching", 50.0, false},
                                           SpacingCase{"SlightlyWide", 57.0, false},
                                           SpacingCase{"TooWide", 65.0, true},
                                           SpacingCase{"TooNarrow", 38.0, true}),
                         CaseName());

TEST_F(ClockTest, MissedFringeEndsTheAcceptedListBeforeIt) {
    doc->ClockKind = 0;
    Sweep sweep;
    sweep.bowPm = 0.0;
    const Clock clock = GridClock();
    // The fringe of the line near 1545 nm does not show: the clock stays at its valley.
    const double missing = std::round(kLightGhzNm / 1545.0 / 50.0) * 50.0;
    settings.StartWL = 1520;
    settings.StopWL = 1570;
    settings.SampleCount = sweep.samples;
    data->BuildSampleAxis(sweep.samples, 1520.0f, 1570.0f);
    ASSERT_EQ(DeliverChannel(kDataClock, Render(sweep,
                                                [&](double nm) {
                                                    const double f = kLightGhzNm / nm;
                                                    return std::fabs(f - missing) < 25.0
                                                               ? clock.low
                                                               : clock.Level(nm);
                                                })),
              1);
    data->EvaluateClock();

    ASSERT_EQ(data->ClockValid, 1) << "the fringes before the gap still match the FSR";
    const int v = data->ValidPeaks;
    EXPECT_LT(v, data->CentreCount);
    // The last accepted fringe is the line just above the gap.
    EXPECT_NEAR(kLightGhzNm / (sweep.At(data->PeakPosition[v - 1])), missing + 50.0, 0.05);
}

struct TooFewCase {
    const char *name;
    int fringes;
    const char *measured;
};
void PrintTo(const TooFewCase &c, std::ostream *os) {
    *os << c.name;
}

class TooFewFringesTest : public ClockTest, public ::testing::WithParamInterface<TooFewCase> {};

TEST_P(TooFewFringesTest, FailTheClockInsteadOfReadingUnwrittenEntries) {
    const TooFewCase c = GetParam();
    doc->ClockKind = 0;
    Sweep sweep;
    sweep.startNm = 1550;
    sweep.stopNm = 1551;
    sweep.samples = 2000;
    sweep.bowPm = 0.0;
    // A clock with no fringe, or exactly one whole fringe in the middle of the sweep.
    const double centre = kLightGhzNm / 1550.5;
    const Clock clock{{centre - 400.0, centre, centre + 400.0}};
    const auto level = [&](double nm) {
        if (c.fringes == 0)
            return 5000.0;
        const double f = kLightGhzNm / nm;
        return std::fabs(f - centre) < 50.0 ? clock.Level(nm) : clock.low;
    };
    settings.StartWL = 1550;
    settings.StopWL = 1551;
    settings.SampleCount = sweep.samples;
    data->BuildSampleAxis(sweep.samples, 1550.0f, 1551.0f);
    ASSERT_EQ(DeliverChannel(kDataClock, Render(sweep, level)), 1);
    data->OutCount = 77;
    data->EvaluateClock();

    EXPECT_EQ(data->ValidPeaks, c.fringes);
    EXPECT_EQ(data->ClockValid, 0);
    EXPECT_EQ(job.LastError, -21);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find(std::string("Measured FSR = ") + c.measured + "GHz"),
              std::string::npos)
        << g_boxes[0].text;
    // Nothing is resampled from the fringe tables of an earlier scan.
    data->ResampleChannel(data->SignSamples, data->SignSpectrum);
    EXPECT_EQ(data->OutCount, 77);
}

INSTANTIATE_TEST_SUITE_P(Cases, TooFewFringesTest,
                         ::testing::Values(TooFewCase{"None", 0, "-0.0"},
                                           TooFewCase{"One", 1, "0.0"}),
                         CaseName());

TEST_F(ClockTest, StopAlreadySetLeavesEverythingAsItWas) {
    data->SegmentCount = 42;
    data->ValidPeaks = 9;
    data->ClockValid = 1;
    job.StopFlag = 1;
    settings.StartWL = 1520;
    settings.StopWL = 1570;
    data->EvaluateClock();
    EXPECT_EQ(data->SegmentCount, 42);
    EXPECT_EQ(data->ValidPeaks, 9);
    EXPECT_EQ(data->ClockValid, 1);
    EXPECT_EQ(job.LastError, 0);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ClockTest, UnknownClockKindBuildsNoSpectraAndSaysNothing) {
    doc->ClockKind = 3;
    Sweep sweep;
    ScanClock(sweep, GridClock());
    EXPECT_EQ(data->ClockValid, 0);
    EXPECT_EQ(job.StopFlag, 0);
    EXPECT_EQ(job.LastError, 0);
    EXPECT_TRUE(g_boxes.empty());
    data->OutCount = 5;
    data->BuildSpectrum(lumavo::kDataSign);
    EXPECT_EQ(data->OutCount, 5);
}

TEST_F(ClockTest, TableKindWithoutUsableTableFailsTheClock) {
    doc->ClockKind = 2;
    doc->CalFsr = 50.0;
    doc->ClockCount = 1; // no line spacing to place the start on
    doc->ClockTable[0] = 193000000;
    Sweep sweep;
    ScanClock(sweep, GridClock());
    EXPECT_EQ(data->ClockValid, 0);
    EXPECT_EQ(job.LastError, -21);
}

} // namespace
} // namespace datatest
