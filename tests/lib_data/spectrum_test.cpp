// From samples to spectra: the output grid, resampling against a slow reference and
// against the sweep's truth, reference normalisation, spectral correction and the
// KMR-200 blend.
#include "level_tables.h"
#include "sweep_fixture.h"

#include <ostream>

namespace datatest {
namespace {

using lumavo::kDataRef;
using lumavo::kDataSign;
using lumavo::kDataTias;

// A linear detector response: 60 dB over 15000 counts, 0 dBm at 15000.
const LevelTable kLinear{{15000, 0}, {15000, 0}, {0.0, -60.0}};

// Converts counts to decibels along kLinear, so 15000 counts gives 0 dB and 0 counts gives -60 dB.
// For example, 11250 gives -15, 11225 gives -15.1 and 10000 gives -20.
double Db(double counts) {
    return 60.0 * (counts - 15000.0) / 15000.0;
}

// A notch of the device under test, in counts on top of a laser ripple.
double Notch(double nm, double centreNm, double widthNm, double depth) {
    // The dip is Gaussian, and widthNm is the distance from the centre at which the dip falls to
    // 1/e of its depth. At the centre the result is 1 - depth, so a depth of 0.9 leaves 0.1 of the
    // level.
    const double d = (nm - centreNm) / widthNm;
    return 1.0 - depth * std::exp(-d * d);
}

// Every test here starts from clock kind 0, RefPoints 0 and 10, and the 60 dB linear table in
// tables 0, 1 and 3. Tests that need other tables install their own over these.
class SpectrumTest : public SweepTest {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        doc->ClockKind = 0;
        doc->RefPoints[0] = 0;
        doc->RefPoints[1] = 10;
        Install(*doc, 0, kLinear);
        Install(*doc, 1, kLinear);
        Install(*doc, 3, kLinear);
    }

    // Slow reference of the resampling: each grid point's sample position from the two
    // accepted fringes around it (the end pairs extrapolate), then linear interpolation
    // between the samples around that position.
    double ReferenceResample(const float *samples, double lambdaPm) const {
        // Finds the first accepted peak at or above the target wavelength. If none is found, it
        // keeps the last peak, so targets past the last peak use the last pair.
        const int v = data->ValidPeaks;
        int i = v - 1;
        for (int k = 0; k < v - 1; ++k) {
            if (data->PeakWavelength[k] >= lambdaPm) {
                i = k;
                break;
            }
        }
        // Raising the index to at least 1 makes sure a pair (i-1, i) exists. A target below the
        // first peak then extrapolates from the first two peaks.
        i = std::max(i, 1);
        const double w0 = data->PeakWavelength[i - 1], w1 = data->PeakWavelength[i];
        const double p0 = data->PeakPosition[i - 1], p1 = data->PeakPosition[i];
        double pos = p0 + (p1 - p0) * (lambdaPm - w0) / (w1 - w0);
        // Clamping to the last stored sample makes grid points beyond the data repeat that
        // sample's value instead of reading past it.
        pos = std::clamp(pos, 0.0, double(data->LastEnd - 1));
        // k is the first sample at or above pos, and never less than 1. For pos 3.25, k is 4 and
        // the result is samples[3] + 0.25·(samples[4] - samples[3]). For pos 3.0, k is 3 and the
        // result is samples[3]. For pos 0, k is 1 and the weight is 0, so the result is
        // samples[0].
        const int k = std::max(1, int(std::ceil(pos)));
        return samples[k - 1] + (pos - (k - 1)) * (double(samples[k]) - samples[k - 1]);
    }
};

// The axis is in picometres: 50 nm over 10000 intervals gives 5 pm per point. Every point is an
// integer below 2^24, so the float values can be compared exactly.
TEST_F(SpectrumTest, OutputGridRunsFromStartToStopInclusive) {
    Sweep sweep;
    ScanClock(sweep, GridClock());
    settings.DataLength = 10001;
    data->ResampleChannel(data->RefSamples, data->RefSpectrum);
    ASSERT_EQ(data->OutCount, 10001);
    EXPECT_DOUBLE_EQ(data->OutStep, 5.0);
    for (int j = 0; j < 10001; ++j)
        ASSERT_EQ(data->SpectrumAxis[j], 1520000.0f + 5.0f * float(j)) << j;
}

// Each case gives the DataLength that was asked for, the point count expected back and the step
// between points in picometres.
struct LengthCase {
    const char *name;
    int dataLength;
    int outCount;
    double step;
};
// Names each parameterised case after its name field in the test output.
void PrintTo(const LengthCase &c, std::ostream *os) {
    *os << c.name;
}

class DataLengthTest : public SpectrumTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(DataLengthTest, GivesThePointsAskedFor) {
    const LengthCase c = GetParam();
    Sweep sweep;
    ScanClock(sweep, GridClock());
    settings.DataLength = c.dataLength;
    data->ResampleChannel(data->RefSamples, data->RefSpectrum);
    EXPECT_EQ(data->OutCount, c.outCount);
    EXPECT_DOUBLE_EQ(data->OutStep, c.step);
    EXPECT_EQ(data->SpectrumAxis[0], 1520000.0f);
    // A single point has no distinct last point to check against the stop wavelength.
    if (c.outCount > 1) {
        EXPECT_NEAR(data->SpectrumAxis[c.outCount - 1], 1570000.0f, 0.5f);
    }
}

// A DataLength of 0 falls back to 10001 points, and one point has a step of 0. The 777-point step
// is the single-precision quotient 50000/776, about 64.43 pm.
INSTANTIATE_TEST_SUITE_P(Lengths, DataLengthTest,
                         ::testing::Values(LengthCase{"ZeroMeans10001", 0, 10001, 5.0},
                                           LengthCase{"OnePointNoStep", 1, 1, 0.0},
                                           LengthCase{"Full20001", 20001, 20001, 2.5},
                                           LengthCase{"Odd777", 777, 777, 50000.0f / 776.0f}),
                         CaseName());

TEST_F(SpectrumTest, ResamplingMatchesTheSlowReference) {
    Sweep sweep;
    sweep.bowPm = 45.0;
    ScanClock(sweep, GridClock());
    settings.DataLength = 20001;
    // The sine ripple repeats about every 0.86 nm, so the sweep's 45 pm bow moves it by a large
    // part of a period. A bad sample position would show up as an error in counts.
    const auto signal = [](double nm) {
        return 9000.0 + 3000.0 * std::sin(nm * 7.3) + 2000.0 * Notch(nm, 1533.3, 0.3, 0.9);
    };
    DeliverDetector(kDataSign, sweep, signal);
    data->ResampleChannel(data->SignSamples, data->SignSpectrum);
    ASSERT_EQ(data->OutCount, 20001);
    for (int j = 0; j < 20001; ++j) {
        const double expected = ReferenceResample(data->SignSamples, 1520000.0 + 2.5 * j);
        ASSERT_NEAR(data->SignSpectrum[j], expected, 2e-3) << j;
    }
}

// 10 nm over 10000 samples and 10001 output points gives about 1 pm per sample and exactly 1 pm
// per output point.
TEST_F(SpectrumTest, FeaturesLandAtTheirTrueWavelengthNotWhereTheLinearAxisPutsThem) {
    // 1 pm per sample and per output point over 10 nm, with a 40 pm bow in the sweep.
    Sweep sweep;
    sweep.startNm = 1540;
    sweep.stopNm = 1550;
    sweep.bowPm = 40.0;
    ScanClock(sweep, GridClock());
    ASSERT_EQ(data->ClockValid, 1);
    settings.DataLength = 10001;
    const double truth = 1545.1234;
    DeliverDetector(kDataSign, sweep,
                    [&](double nm) { return 12000.0 * Notch(nm, truth, 0.05, 0.8); });
    data->ResampleChannel(data->SignSamples, data->SignSpectrum);

    // Fits a parabola through the lowest interior point and its two neighbours and returns the
    // position of its vertex. For a=3, b=1, c=2 the shift is 0.5·1/3 ≈ 0.17 of a step towards c.
    const auto dip = [](const float *v, const float *axis, int n) {
        const int m = int(std::min_element(v + 1, v + n - 1) - v);
        const double a = v[m - 1], b = v[m], c = v[m + 1];
        const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
        return axis[m] + shift * (axis[m + 1] - axis[m]);
    };
    // SpectrumAxis is in picometres, so dividing by 1000 compares it with truth in nanometres.
    const double measured = dip(data->SignSpectrum, data->SpectrumAxis, data->OutCount) / 1000.0;
    const double nominal = dip(data->SignSamples, data->SampleAxis, sweep.samples) / 1000.0;
    EXPECT_NEAR(measured, truth, 0.001) << "within 1 pm";
    // Near 1545.12 nm the bow is close to its 40 pm peak. The linear axis therefore puts the dip
    // about 40 pm away from its true place, which is well beyond 25 pm.
    EXPECT_GT(std::fabs(nominal - truth), 0.025) << "the linear axis is off by the bow";
}

struct NormaliseCase {
    const char *name;
    double refCounts; // a flat reference
    bool subtracted;
};
void PrintTo(const NormaliseCase &c, std::ostream *os) {
    *os << c.name;
}

class NormaliseTest : public SpectrumTest, public ::testing::WithParamInterface<NormaliseCase> {};

TEST_P(NormaliseTest, SignalIsRelativeToTheReferenceAndCorrected) {
    const NormaliseCase c = GetParam();
    Sweep sweep;
    sweep.bowPm = 20.0;
    // Correction curve on an axis narrower than the sweep, so both ends extrapolate.
    doc->PowerRefCount = 11;
    doc->PowerRefAxisValid = 1;
    for (int i = 0; i < 11; ++i) {
        doc->PowerRefAxis[i] = 1525000.0f + 4000.0f * float(i);
        // Values are in thousandths of a dB, with a ripple every third point. For example, i=0
        // gives -1000, i=1 gives -530 and i=2 gives -60.
        doc->PowerRefCorrA[i] = static_cast<int16_t>(300 * i - 1000 + (i % 3) * 170);
    }
    ScanClock(sweep, GridClock(), [&](double) { return c.refCounts; });
    settings.DataLength = 10001;
    const auto signal = [](double nm) { return 8000.0 + 4000.0 * Notch(nm, 1551.0, 2.0, 0.7); };
    DeliverDetector(kDataSign, sweep, signal);

    data->BuildSpectrum(kDataRef);
    EXPECT_EQ(data->RefUsed, 1);
    // The threshold sits at -15 dB. A reference of 11250 counts (exactly -15 dB) is still
    // subtracted, while 11225 counts (-15.1 dB) is flagged as too low.
    EXPECT_EQ(data->RefTooLow, c.subtracted ? 0 : 1);
    data->BuildSpectrum(kDataSign);
    ASSERT_EQ(data->OutCount, 10001);

    // Picks the curve segment around pm and keeps the index within the first and last segments, so
    // both ends extrapolate. At 1520000 pm the first segment gives -1000 + 470·(-5000/4000) =
    // -1587.5, which is -1.5875 dB.
    const auto correction = [&](double pm) {
        const int n = 11;
        int a = 0;
        while (a < n - 2 && pm > doc->PowerRefAxis[a + 1])
            ++a;
        const double x0 = doc->PowerRefAxis[a], x1 = doc->PowerRefAxis[a + 1];
        const double y0 = doc->PowerRefCorrA[a], y1 = doc->PowerRefCorrA[a + 1];
        return (y0 + (y1 - y0) * (pm - x0) / (x1 - x0)) / 1000.0;
    };
    for (int j = 0; j < 10001; j += 7) {
        const double pm = data->SpectrumAxis[j];
        const double sign = Db(ReferenceResample(data->SignSamples, pm));
        const double ref = Db(c.refCounts);
        // The signal in dB, minus the reference only when it was strong enough, minus the
        // correction curve.
        const double expected = sign - (c.subtracted ? ref : 0.0) - correction(pm);
        ASSERT_NEAR(data->SignSpectrum[j], expected, 2e-4) << j;
        // The reference spectrum holds the reference's level whether or not it was subtracted.
        ASSERT_NEAR(data->RefSpectrum[j], ref, 2e-4) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, NormaliseTest,
                         ::testing::Values(NormaliseCase{"Strong", 14000.0, true},
                                           NormaliseCase{"ExactlyMinus15", 11250.0, true},
                                           NormaliseCase{"Minus15Point1", 11225.0, false}),
                         CaseName());

TEST_F(SpectrumTest, InvalidCorrectionAxisSkipsTheCorrection) {
    Sweep sweep;
    doc->PowerRefCount = 11;
    doc->PowerRefAxisValid = 0; // the curve below would shift everything by 5 dB
    for (int i = 0; i < 11; ++i)
        doc->PowerRefCorrA[i] = 5000;
    // The reference at 13000 counts is -8 dB, which is above -15 dB, so it is subtracted. The
    // signal at 7000 counts is -32 dB, so every point should read -24 dB.
    ScanClock(sweep, GridClock(), [](double) { return 13000.0; });
    settings.DataLength = 1001;
    DeliverDetector(kDataSign, sweep, [](double) { return 7000.0; });
    data->BuildSpectrum(kDataRef);
    data->BuildSpectrum(kDataSign);
    for (int j = 0; j < 1001; ++j)
        ASSERT_NEAR(data->SignSpectrum[j], Db(7000.0) - Db(13000.0), 1e-4) << j;
}

TEST_F(SpectrumTest, Kmr200BlendsTheTwoDetectorsByLevel) {
    settings.ModelType = 1;
    // Log-coded CH-2 and CH-3 (10000·log10 counts), CH-1 linear: tables to match, all
    // with the record's one breakpoint count.
    const LevelTable logCoded{{45000, 40000, 35000, 30000, 25000, 20000, 15000},
                              {45000, 40000, 35000, 30000, 25000, 20000, 15000},
                              {0.0, -5.0, -10.0, -15.0, -20.0, -25.0, -30.0}};
    Install(*doc, 1, logCoded);
    Install(*doc, 3, logCoded);
    // CH-1 counts linearly; its table follows the same decibels in seven segments.
    const LevelTable sign{{20000, 6325, 2000, 632, 200, 63, 20},
                          {20000, 6325, 2000, 632, 200, 63, 20},
                          {-2.0, -7.0, -12.0, -17.0, -22.0, -27.0, -32.0}};
    Install(*doc, 0, sign);
    Sweep sweep;
    ScanClock(sweep, GridClock(), [](double) { return 20000.0; });
    settings.DataLength = 5001;
    // A 25 dB deep dip over the sweep: CH-2 holds the top, CH-1 the bottom.
    const auto depth = [](double nm) { return Notch(nm, 1545.0, 8.0, 0.997); };
    DeliverDetector(kDataTias, sweep, [&](double nm) { return 20000.0 * depth(nm); });
    DeliverDetector(kDataSign, sweep, [&](double nm) { return 19000.0 * depth(nm); });

    data->BuildSpectrum(kDataRef);
    data->BuildSpectrum(kDataTias);
    data->BuildSpectrum(kDataSign);
    ASSERT_EQ(data->OutCount, 5001);

    const int n = data->OutCount;
    // The mixing band is set by the highest level on the Tias spectrum: its upper edge is 5 dB
    // below that level and its lower edge 15 dB below.
    const double top = *std::max_element(data->TiasSpectrum, data->TiasSpectrum + n);
    const double upper = top - 5.0, lower = top - 15.0;
    int mixed = 0;
    for (int j = 0; j < n; ++j) {
        const double a = data->SignSpectrum[j], b = data->TiasSpectrum[j];
        double expected;
        // Below the band the Sign value is used alone, and above it the Tias value. In between,
        // the weight on Sign grows as the pair's mean drops: a mean of top-5 gives weight 0 and a
        // mean of top-10 gives 0.5.
        if (a < lower) {
            expected = a;
        } else if (b > upper) {
            expected = b;
        } else {
            const double w = std::fabs((upper - 0.5 * (a + b)) / (upper - lower));
            expected = w * a + (1.0 - w) * b;
            ++mixed;
        }
        ASSERT_NEAR(data->MergedSpectrum[j], expected, 1e-4) << j;
    }
    // Requires more than 100 of the 5001 points to be mixed, so the blend rule is really
    // exercised.
    EXPECT_GT(mixed, 100) << "the dip's flanks pass through the mixing band";
}

TEST_F(SpectrumTest, ChannelArraysNeverOverrunWithMoreSamplesThanTheyHold) {
    // A fixed-step sweep on a KMR-200 can promise 22000 samples per channel.
    Sweep sweep;
    sweep.samples = 22000;
    sweep.bowPm = 0.0;
    ScanClock(sweep, GridClock());
    ASSERT_EQ(data->ClockValid, 1);
    // 22000 samples are sent but only kSampleCapacity are stored, and LastEnd stops there.
    EXPECT_EQ(data->LastEnd, lumavo::kSampleCapacity);
    settings.DataLength = 20001;
    DeliverDetector(kDataSign, sweep, [](double nm) { return 5000.0 + nm; });
    data->BuildSpectrum(kDataRef);
    data->BuildSpectrum(kDataSign);
    EXPECT_EQ(data->OutCount, 20001);
    // Beyond the last stored sample the spectrum holds that sample's value (the flat
    // reference at -20 dBm is too weak to subtract).
    EXPECT_EQ(data->RefTooLow, 1);
    // With no bow, sample i sits at 1520 + 50·i/21999 nm. The last stored index is 20479, which
    // gives 6566.545 counts, rounded to 6567 as Render does. Db(6567) is about -33.73 dB.
    const double lastStored = std::round(5000.0 + 1520.0 + 50.0 * 20479.0 / 21999.0);
    EXPECT_NEAR(data->SignSpectrum[20000], Db(lastStored), 1e-3);
    // The default flat reference of 10000 counts is -20 dB.
    EXPECT_FLOAT_EQ(data->RefSpectrum[0], float(Db(10000.0)));
}

} // namespace
} // namespace datatest
