// Logged readings, the raw-mode conversion of single-channel scans, and the copies the
// data getters make.
#include "data_fixture.h"
#include "level_tables.h"

#include "data/data_limits.h"

#include <atomic>
#include <ostream>
#include <thread>

namespace datatest {
namespace {

using lumavo::kDataRef;
using lumavo::kDataSign;
using lumavo::kDataTias;

// Both rows hold falling breakpoint levels: row0 at the calibration point RefPoints[0] = 200
// tenths and row1 at 300. At a reading of 263 the first breakpoint blends to 50000 + (2000/100)·63
// = 51260, and the others to 20630 and 1126.
const LevelTable kSignTable{{50000, 20000, 1000}, {52000, 21000, 1200}, {3.0, -15.0, -55.0}};
// One record holds one breakpoint count and one set of breakpoint powers for all channels.
const LevelTable kTiasTable{{48000, 22000, 800}, {47000, 23000, 700}, {3.0, -15.0, -55.0}};

class LoggingTest : public DataTest {
protected:
    // Install maps channel 0 to the sign rows and channel 3 to the TIAS rows. The second call
    // rewrites BreakpointCount and BreakpointPower, so both tables must share the same powers.
    void SetUp() override {
        DataTest::SetUp();
        Install(*doc, 0, kSignTable);
        Install(*doc, 3, kTiasTable);
        doc->RefPoints[0] = 200;
        doc->RefPoints[1] = 300;
        // The two offsets differ in sign and size, so a case that subtracts the wrong one fails.
        settings.PowerOffsetA = 0.75f;
        settings.PowerOffsetB = -1.25f;
    }

    // The decoder returns 1 for a complete reply and -11 for a malformed one.
    int DecodeLog(const std::vector<uint8_t> &message) {
        return data->DecodeLogBlock(message.data(), static_cast<int>(message.size()));
    }
};

// `offset` is the amount the case expects subtracted from the first logged value.
struct LogCase {
    const char *name;
    int channel;
    const LevelTable *table;
    float offset;
};
// gtest prints the parameter through PrintTo in failure messages, so only the case name appears.
void PrintTo(const LogCase &c, std::ostream *os) {
    *os << c.name;
}

class LogChannelTest : public LoggingTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogChannelTest, ReadingsBecomeDbmWithTheOffsetOnTheFirstOnly) {
    const LogCase c = GetParam();
    settings.Channel = c.channel;
    // The conversion uses the reading of the last sample block.
    settings.SampleCount = 100;
    // A REFC block with reading 263 tenths sets the reading that the log conversion blends the
    // rows at.
    data->ResetChannel(kDataRef);
    Decode(SampleBlock(kDataRef, 263, {10}), kDataRef);

    EXPECT_EQ(DecodeLog(LogReply({30000, 12000, 45000})), 1);
    EXPECT_EQ(data->BlockCount, 3);
    const std::vector<double> levels = LevelsAt(*c.table, 263, 200, 300);
    const double values[3] = {30000, 12000, 45000};
    for (int i = 0; i < 3; ++i) {
        // For Ch1, 30000 lies between 51260 and 20630, so segment 0 gives 3 + 18·(30000 −
        // 51260)/30630 ≈ −9.493 dBm. The first value then becomes about −10.243 after the 0.75
        // offset.
        const double expected =
            ReferencePower(values[i], levels, c.table->powerDbm) - (i == 0 ? c.offset : 0.0);
        EXPECT_NEAR(data->SignSamples[i], expected, 1e-4) << i;
    }
    // FirstLoggedValue must report the stored first value with its offset, not the bare
    // conversion.
    EXPECT_FLOAT_EQ(data->FirstLoggedValue(), data->SignSamples[0]);
}

INSTANTIATE_TEST_SUITE_P(Channels, LogChannelTest,
                         ::testing::Values(LogCase{"Ch1", 0, &kSignTable, 0.75f},
                                           LogCase{"Ch2", 3, &kTiasTable, -1.25f}),
                         CaseName());

// Thirty thousand equal values exceed the arrays, so BlockCount stops at kSampleCapacity.
TEST_F(LoggingTest, LongLogKeepsTheFirst20480Values) {
    // A write past the end of SignSamples would land here and change this sentinel.
    data->RefSamples[0] = -3.0f; // the array after SignSamples
    std::vector<uint16_t> values(30000, 25000);
    EXPECT_EQ(DecodeLog(LogReply(values)), 1);
    EXPECT_EQ(data->BlockCount, lumavo::kSampleCapacity);
    EXPECT_NEAR(data->SignSamples[lumavo::kSampleCapacity - 1], data->SignSamples[1], 1e-6);
    EXPECT_FLOAT_EQ(data->RefSamples[0], -3.0f);
}

TEST_F(LoggingTest, TruncatedLogReplyIsABadReplyAndChangesNothing) {
    data->SignSamples[0] = 42.0f;
    // The count word claims nine values but only three follow. The reply must be rejected before
    // any sample is written.
    auto reply = LogReply({1, 2, 3}, 9); // promises nine values
    EXPECT_EQ(DecodeLog(reply), -11);
    EXPECT_FLOAT_EQ(data->SignSamples[0], 42.0f);
}

struct RawCase {
    const char *name;
    int channel;
    int sampleCount;
};
void PrintTo(const RawCase &c, std::ostream *os) {
    *os << c.name;
}

class RawModeTest : public LoggingTest, public ::testing::WithParamInterface<RawCase> {};

// BlockReading is set directly, so no REFC block is needed. Only `stored` = min(SampleCount,
// kSampleCapacity) entries of the scanned array may change, and the other channel's array keeps
// its raw values.
TEST_P(RawModeTest, ConvertsTheScannedChannelInPlace) {
    const RawCase c = GetParam();
    settings.Channel = c.channel;
    settings.SampleCount = c.sampleCount;
    data->BlockReading = 250;
    float *scanned = c.channel != 0 ? data->TiasSamples : data->SignSamples;
    float *other = c.channel != 0 ? data->SignSamples : data->TiasSamples;
    const int stored = std::min(c.sampleCount, lumavo::kSampleCapacity);
    for (int i = 0; i < lumavo::kSampleCapacity; ++i)
        scanned[i] = other[i] = 1000.0f + 2.0f * float(i);
    data->RefSamples[0] = -9.0f;
    data->ConvertSingleChannel();

    const LevelTable &table = c.channel != 0 ? kTiasTable : kSignTable;
    // At 250 tenths the sign levels are 51000, 20500 and 1100. A raw 1000 lies below the last one,
    // so the last segment extrapolates: −15 + 40·(1000 − 20500)/19400 ≈ −55.21 dBm.
    const std::vector<double> levels = LevelsAt(table, 250, 200, 300);
    // Stepping by 97 checks indexes spread over the whole array, including both sides of `stored`.
    for (int i = 0; i < lumavo::kSampleCapacity; i += 97) {
        const double raw = 1000.0 + 2.0 * i;
        if (i < stored) {
            ASSERT_NEAR(scanned[i], ReferencePower(raw, levels, table.powerDbm), 1e-4) << i;
        } else {
            ASSERT_FLOAT_EQ(scanned[i], float(raw)) << i;
        }
        ASSERT_FLOAT_EQ(other[i], float(raw)) << i;
    }
    EXPECT_FLOAT_EQ(data->RefSamples[0], -9.0f);
}

INSTANTIATE_TEST_SUITE_P(Channels, RawModeTest,
                         ::testing::Values(RawCase{"Ch1", 0, 5000}, RawCase{"Ch2", 3, 9000},
                                           RawCase{"MoreThanTheArrays", 0, 22000}),
                         CaseName());

// Copies for the getters.
struct CopyCase {
    const char *name;
    int model;
    int channelSel;
    int result;
    float marker; // the first value of the array expected to be copied
};
void PrintTo(const CopyCase &c, std::ostream *os) {
    *os << c.name;
}

class CopyTest : public DataTest {
protected:
    // Each array and axis gets its own first value, so the marker read back shows which one a
    // getter copied.
    void Mark() {
        data->SignSpectrum[0] = 1.0f;
        data->TiasSpectrum[0] = 2.0f;
        data->MergedSpectrum[0] = 3.0f;
        data->SignSamples[0] = 4.0f;
        data->TiasSamples[0] = 5.0f;
        data->RefSamples[0] = 6.0f;
        data->ClockSamples[0] = 7.0f;
        data->SpectrumAxis[0] = 1520000.0f;
        data->SampleAxis[0] = 1530000.0f;
    }
};

class ScanDataCopyTest : public CopyTest, public ::testing::WithParamInterface<CopyCase> {};

// DataLength 3 against an 8-entry buffer checks that no more than three points are copied. On -22
// the buffers must stay zero.
TEST_P(ScanDataCopyTest, ReturnsTheModelsSpectrum) {
    const CopyCase c = GetParam();
    Mark();
    settings.ModelType = c.model;
    settings.DataLength = 3;
    float wl[8] = {}, values[8] = {};
    EXPECT_EQ(data->CopyScanData(wl, values, 8, c.channelSel), c.result);
    EXPECT_FLOAT_EQ(values[0], c.result == 1 ? c.marker : 0.0f);
    EXPECT_FLOAT_EQ(wl[0], c.result == 1 ? 1520000.0f : 0.0f);
    EXPECT_FLOAT_EQ(values[3], 0.0f) << "at most DataLength points";
}

INSTANTIATE_TEST_SUITE_P(
    Models, ScanDataCopyTest,
    ::testing::Values(CopyCase{"Kmr100", 0, 0, 1, 1.0f}, CopyCase{"Kmr100Ch2", 0, 1, -22, 0},
                      CopyCase{"Kmr200Merged", 1, 0, 1, 3.0f}, CopyCase{"Kmr200Ch2", 1, 1, -22, 0},
                      CopyCase{"Kmr100DcCh1", 2, 0, 1, 1.0f},
                      CopyCase{"Kmr100DcCh2", 2, 1, 1, 2.0f}, CopyCase{"Kmr100MCh2", 3, 1, 1, 2.0f},
                      CopyCase{"Kmr100MSel2", 3, 2, -22, 0}, CopyCase{"Kmr200EfCh2", 4, 1, -22, 0},
                      CopyCase{"Kmr200DcCh2", 5, 1, 1, 2.0f},
                      CopyCase{"UnknownModel", 9, 0, -22, 0}),
    CaseName());

class AlignCopyTest : public CopyTest, public ::testing::WithParamInterface<CopyCase> {};

// On rejection the count must keep its -1 and the buffers their zeros. On success the axis comes
// from SampleAxis, not SpectrumAxis.
TEST_P(AlignCopyTest, ReturnsTheTraceOnTheNominalAxis) {
    const CopyCase c = GetParam();
    Mark();
    settings.ModelType = c.model;
    settings.SampleCount = 2;
    float axis[4] = {}, values[4] = {};
    int count = -1;
    EXPECT_EQ(data->CopyAlignModeData(axis, values, &count, c.channelSel), c.result);
    EXPECT_FLOAT_EQ(values[0], c.result == 1 ? c.marker : 0.0f);
    EXPECT_EQ(count, c.result == 1 ? 2 : -1);
    EXPECT_FLOAT_EQ(axis[0], c.result == 1 ? 1530000.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Models, AlignCopyTest,
                         ::testing::Values(CopyCase{"Kmr100", 0, 0, 1, 4.0f},
                                           CopyCase{"Kmr200Ch2", 1, 1, -22, 0},
                                           CopyCase{"Kmr100DcCh2", 2, 1, 1, 5.0f},
                                           CopyCase{"Kmr200EfCh2", 4, 1, -22, 0},
                                           CopyCase{"Kmr200DcSel3", 5, 3, -22, 0}),
                         CaseName());

// Selectors 0, 1 and 2 give the sign, reference and clock samples, and 3 also yields the clock
// samples.
TEST_F(CopyTest, ChannelDataByWhich) {
    Mark();
    settings.SampleCount = 1;
    const std::pair<int, float> cases[] = {{0, 4.0f}, {1, 6.0f}, {2, 7.0f}, {3, 7.0f}};
    for (const auto &[which, marker] : cases) {
        float out = 0.0f;
        int count = 0;
        EXPECT_EQ(data->CopyChannelData(&out, which, &count), 1);
        EXPECT_FLOAT_EQ(out, marker) << "which " << which;
        EXPECT_EQ(count, 1);
    }
}

// The count is clamped to kSampleCapacity and the first entry past it is left at -1, even though
// SampleCount asks for 22000.
TEST_F(CopyTest, CopiesStayInsideTheArraysWhateverSampleCountSays) {
    settings.SampleCount = 22000;
    std::vector<float> out(22000, -1.0f);
    int count = 0;
    EXPECT_EQ(data->CopyChannelData(out.data(), 0, &count), 1);
    EXPECT_EQ(count, lumavo::kSampleCapacity);
    EXPECT_FLOAT_EQ(out[lumavo::kSampleCapacity], -1.0f);
}

} // namespace
} // namespace datatest

namespace datatest {
namespace {

// The stop flag is atomic so the reader loop sees it. The join comes before the final check so no
// decode runs past the test.
TEST_F(LoggingTest, LogRepliesParsedOnTheReaderThreadDoNotRaceTheGetters) {
    // After a logging exchange the reader thread parses further replies while the caller
    // may copy the values out.
    settings.SampleCount = 64;
    const auto reply = LogReply(std::vector<uint16_t>(64, 30000));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop)
            data->DecodeLogBlock(reply.data(), static_cast<int>(reply.size()));
    });
    float out[64];
    int count = 0;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(data->CopyChannelData(out, 0, &count), 1);
        (void)data->FirstLoggedValue();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(count, 64);
}

} // namespace
} // namespace datatest
