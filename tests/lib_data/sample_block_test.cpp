// Sample blocks: channel coding by model, block caps, array capacity, saturation and the
// clock's envelope compensation.
#include "data_fixture.h"

#include "data/data_limits.h"

#include <cmath>
#include <ostream>

namespace datatest {
namespace {

using lumavo::kDataClock;
using lumavo::kDataRef;
using lumavo::kDataSign;
using lumavo::kDataTias;

// Distinct dark offsets show which one each model subtracts. Model 1 takes Tias1 (1300 − 300),
// while models 4 and 5 take Tias45 (1200 − 200, 250 − 200).
constexpr int kDarkSign = 100, kDarkTias45 = 200, kDarkTias1 = 300, kDarkRef = 400;
// A sentinel no decoded sample produces, marking array entries the decoder must leave alone.
constexpr float kUntouched = -7.5f;

// The log coding is 10000·log10, so a level of 1 codes as 0 and 10000 codes as 40000.
float Log(int level) {
    return static_cast<float>(10000.0 * std::log10(double(level)));
}

// With `stored` false the array entry must keep kUntouched.
struct CodingCase {
    const char *name;
    int model;
    int channel;
    uint16_t raw;
    bool stored;
    float expected;
};
void PrintTo(const CodingCase &c, std::ostream *os) {
    *os << c.name;
}

class SampleCodingTest : public DataTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(SampleCodingTest, StoresTheModelsCodingOfTheSample) {
    const CodingCase c = GetParam();
    settings.ModelType = c.model;
    settings.DarkOffsetSign = kDarkSign;
    settings.DarkOffsetTias45 = kDarkTias45;
    settings.DarkOffsetTias1 = kDarkTias1;
    settings.DarkOffsetRef = kDarkRef;
    settings.SampleCount = 100;
    // The arrays are indexed by channel number in the same order as the block codes: SIGN, REFC,
    // RULE, TIAS.
    float *arrays[] = {data->SignSamples, data->RefSamples, data->ClockSamples, data->TiasSamples};
    arrays[c.channel][0] = kUntouched;
    data->ResetChannel(c.channel);

    EXPECT_EQ(Decode(SampleBlock(c.channel, 0, {c.raw}), c.channel), 0);

    EXPECT_FLOAT_EQ(arrays[c.channel][0], c.stored ? c.expected : kUntouched);
    const int counts[] = {data->SignSampleCount, data->RefSampleCount, data->ClockSampleCount,
                          data->TiasSampleCount};
    EXPECT_EQ(counts[c.channel], 1) << "the count advances whether or not the sample is kept";
}

INSTANTIATE_TEST_SUITE_P(
    ByModel, SampleCodingTest,
    ::testing::Values(
        CodingCase{"Kmr100Sign", 0, kDataSign, 1234, true, 1234.0f},
        CodingCase{"Kmr100Ref", 0, kDataRef, 50, true, 50.0f},
        CodingCase{"Kmr100DcTias", 2, kDataTias, 65535, true, 65535.0f},
        CodingCase{"Kmr100MRef", 3, kDataRef, 7, true, 7.0f},
        CodingCase{"Kmr200SignDark", 1, kDataSign, 1100, true, 1000.0f},
        CodingCase{"Kmr200SignFloor", 1, kDataSign, 50, true, 1.0f},
        CodingCase{"Kmr200TiasAtDarkIsLogOfOne", 1, kDataTias, kDarkTias1, true, 0.0f},
        CodingCase{"Kmr200TiasLog", 1, kDataTias, 1300, true, Log(1000)},
        CodingCase{"Kmr200RefLog", 1, kDataRef, 10400, true, Log(10000)},
        CodingCase{"Kmr200RefLogOdd", 1, kDataRef, 12345, true, Log(12345 - kDarkRef)},
        CodingCase{"Kmr200EfSignFloor", 4, kDataSign, 100, true, 1.0f},
        CodingCase{"Kmr200EfTiasDark", 4, kDataTias, 1200, true, 1000.0f},
        CodingCase{"Kmr200DcTiasDark", 5, kDataTias, 250, true, 50.0f},
        CodingCase{"Kmr200DcRefLog", 5, kDataRef, 500, true, Log(100)},
        CodingCase{"ClockNeverCoded", 1, kDataClock, 65535, true, 65535.0f},
        CodingCase{"UnknownModelSignNotStored", 7, kDataSign, 1000, false, 0.0f},
        CodingCase{"UnknownModelTiasNotStored", 7, kDataTias, 1000, false, 0.0f},
        CodingCase{"UnknownModelClockStored", 7, kDataClock, 1000, true, 1000.0f}),
    CaseName());

// Values wrap at 60000 so any length fits uint16_t. `from` makes entry i equal from + i.
std::vector<uint16_t> Ramp(int n, int from = 0) {
    std::vector<uint16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint16_t>((from + i) % 60000);
    return v;
}

// Detector blocks keep at most 5000 samples, while the clock block keeps all 6000 and moves
// LastEnd to 6000.
TEST_F(SampleCodingTest, DetectorBlockUsesAtMost5000SamplesTheClockAll) {
    settings.ModelType = 0;
    settings.SampleCount = 20000;
    data->ResetChannel(kDataSign);
    data->ResetChannel(kDataClock);
    data->SignSamples[5000] = kUntouched;

    Decode(SampleBlock(kDataSign, 0, Ramp(6000)), kDataSign);
    EXPECT_EQ(data->BlockCount, 5000);
    EXPECT_EQ(data->SignSampleCount, 5000);
    EXPECT_FLOAT_EQ(data->SignSamples[4999], 4999.0f);
    EXPECT_FLOAT_EQ(data->SignSamples[5000], kUntouched);

    Decode(SampleBlock(kDataClock, 0, Ramp(6000)), kDataClock);
    EXPECT_EQ(data->BlockCount, 6000);
    EXPECT_EQ(data->ClockSampleCount, 6000);
    EXPECT_FLOAT_EQ(data->ClockSamples[5999], 5999.0f);
    EXPECT_EQ(data->LastEnd, 6000);
}

// DeliverChannel sends blocks of 5000, 5000, 5000, 5000 and 2000. With Ramp starting at 1, the
// last kept entry holds 20480, which is also the expected maximum.
TEST_F(SampleCodingTest, SamplesBeyondTheArrayAreDroppedAndTheCountStillAdvances) {
    settings.ModelType = 0;
    settings.SampleCount = 22000;     // a fixed-step sweep on a KMR-200 may ask for this many
    data->RefSamples[0] = kUntouched; // the next array in the record

    std::vector<uint16_t> samples = Ramp(22000, 1);
    EXPECT_EQ(DeliverChannel(kDataSign, samples), 1);

    EXPECT_EQ(data->SignSampleCount, 22000);
    EXPECT_EQ(data->LastEnd, lumavo::kSampleCapacity);
    EXPECT_FLOAT_EQ(data->SignSamples[lumavo::kSampleCapacity - 1], 20480.0f);
    EXPECT_FLOAT_EQ(data->RefSamples[0], kUntouched);
    EXPECT_EQ(data->SignDone, 1);
    EXPECT_FLOAT_EQ(data->SignMax, 20480.0f) << "dropped samples take no part in the maximum";
}

// Nine bytes end before the status word and checksum. The decoder still returns 0, and reports the
// fault through LastError -11 and StopFlag instead.
TEST_F(SampleCodingTest, MalformedBlocksStopTheScanAsBadReplies) {
    settings.SampleCount = 100;
    data->ResetChannel(kDataSign);
    const std::vector<uint8_t> tooShort = {0xAA, 'S', 'I', 'G', 'N', 0, 1, 0, 0};
    EXPECT_EQ(Decode(tooShort, kDataSign), 0);
    EXPECT_EQ(job.LastError, -11);
    EXPECT_EQ(job.StopFlag, 1);

    job.StopFlag = 0;
    job.LastError = 0;
    // Three samples behind a count of 40 must leave the count at zero.
    auto message = SampleBlock(kDataSign, 0, {1, 2, 3}, 40); // promises 40 samples
    EXPECT_EQ(Decode(message, kDataSign), 0);
    EXPECT_EQ(job.LastError, -11);
    EXPECT_EQ(data->SignSampleCount, 0);
}

// -253 travels as the unsigned word 65283, so the decoder has to sign-extend it.
TEST_F(SampleCodingTest, ReadingIsSignedTenths) {
    settings.SampleCount = 10;
    data->ResetChannel(kDataRef);
    Decode(SampleBlock(kDataRef, -253, {1}), kDataRef);
    EXPECT_EQ(data->BlockReading, -253);
}

struct SaturationCase {
    const char *name;
    int model;
    int channel;
    uint16_t peak; // raw sample in the second block
    int error;     // 0: none
    const char *text;
};
void PrintTo(const SaturationCase &c, std::ostream *os) {
    *os << c.name;
}

class SaturationTest : public DataTest, public ::testing::WithParamInterface<SaturationCase> {};

// Eight samples arrive as two blocks of four, and the second returns 1 to mark the channel
// complete. A failure shows exactly one box with the error title and icon 0, even with
// ShowMessages at 0.
TEST_P(SaturationTest, IsJudgedWhenTheChannelCompletes) {
    const SaturationCase c = GetParam();
    settings.ModelType = c.model;
    settings.SampleCount = 8;
    globals.ShowMessages = 0; // shown whatever the flag says
    data->ResetChannel(c.channel);

    // The peak arrives in the first block; nothing is judged until the last one.
    EXPECT_EQ(Decode(SampleBlock(c.channel, 0, {10, c.peak, 10, 10}), c.channel), 0);
    EXPECT_EQ(job.LastError, 0);
    EXPECT_TRUE(g_boxes.empty());

    EXPECT_EQ(Decode(SampleBlock(c.channel, 0, {10, 10, 10, 10}), c.channel), 1);
    EXPECT_EQ(job.LastError, c.error);
    EXPECT_EQ(job.StopFlag, c.error != 0 ? 1 : 0);
    if (c.error == 0) {
        EXPECT_TRUE(g_boxes.empty());
        return;
    }
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].title, "Lumavo Error");
    EXPECT_EQ(g_boxes[0].text, c.text);
    EXPECT_EQ(g_boxes[0].icon, 0);
}

constexpr const char *kCh1 =
    "CH-1: Input light level is too high\nSignal level is saturated.\nPlease reduce input "
    "light level.\n";
constexpr const char *kCh2 =
    "CH-2: Input light level is too high\nSignal level is saturated.\nPlease reduce input "
    "light level.\n";
constexpr const char *kCh3 =
    "CH-3: Input light level is too high\nInternal reference level is saturated.\nPlease "
    "reduce input light level.\n";

INSTANTIATE_TEST_SUITE_P(
    Limits, SaturationTest,
    ::testing::Values(SaturationCase{"Ch1AtLimit", 1, kDataSign, 47800, 0, nullptr},
                      SaturationCase{"Ch1AboveLimit", 1, kDataSign, 47801, -23, kCh1},
                      SaturationCase{"Ch2AtLimit", 0, kDataTias, 15800, 0, nullptr},
                      SaturationCase{"Ch2AboveLimit", 2, kDataTias, 15801, -24, kCh2},
                      SaturationCase{"Ch3AboveLimit", 0, kDataRef, 15801, -25, kCh3},
                      // Log-coded: 10000·log10(65535) = 48164.8 passes 48000, 63095 (just under
                      // 10^4.8) does not.
                      SaturationCase{"Ch3LogAboveLimit", 1, kDataRef, 65535, -25, kCh3},
                      SaturationCase{"Ch3LogBelowLimit", 1, kDataRef, 63095, 0, nullptr},
                      SaturationCase{"Ch2LogAboveLimit", 1, kDataTias, 65535, -24, kCh2},
                      SaturationCase{"ClockHasNoLimit", 0, kDataClock, 65535, 0, nullptr}),
    CaseName());

// `flattened` is the outcome the case expects from `refDone` together with `compensation`.
struct CompensationCase {
    const char *name;
    bool refDone;
    int compensation;
    bool flattened;
};
void PrintTo(const CompensationCase &c, std::ostream *os) {
    *os << c.name;
}

class ClockCompensationTest : public DataTest,
                              public ::testing::WithParamInterface<CompensationCase> {};

// Each clock sample gains the reference maximum minus the reference at the same index. For
// example, i = 0 gives 100 + (4000 − 1000) = 3100, and i = 2 gives 300 + 0. This only applies when
// the reference completed and compensation is non-zero.
TEST_P(ClockCompensationTest, FlattensTheFringesAgainstTheReference) {
    const CompensationCase c = GetParam();
    settings.ModelType = 0;
    settings.SampleCount = 4;
    globals.ClockCompensation = c.compensation;
    const std::vector<uint16_t> ref = {1000, 2000, 4000, 3000};
    if (c.refDone) {
        ASSERT_EQ(DeliverChannel(kDataRef, ref), 1);
    }
    ASSERT_EQ(DeliverChannel(kDataClock, {100, 200, 300, 400}), 1);
    for (int i = 0; i < 4; ++i) {
        const float expected =
            100.0f * float(i + 1) + (c.flattened ? 4000.0f - ref[size_t(i)] : 0.0f);
        EXPECT_FLOAT_EQ(data->ClockSamples[i], expected) << i;
    }
    EXPECT_EQ(data->ClockDone, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockCompensationTest,
                         ::testing::Values(CompensationCase{"ReferenceDone", true, 1, true},
                                           CompensationCase{"SwitchedOff", true, 0, false},
                                           CompensationCase{"NoReferenceYet", false, 1, false}),
                         CaseName());

// Resetting a channel clears its done flag and count, except that RefDone survives. SignMax goes
// back to -65536, below every coded sample.
TEST_F(DataTest, DoneFlagsClearWithTheChannelExceptTheReferences) {
    settings.SampleCount = 2;
    ASSERT_EQ(DeliverChannel(kDataRef, {5, 6}), 1);
    ASSERT_EQ(DeliverChannel(kDataSign, {5, 6}), 1);
    data->ResetChannel(kDataRef);
    data->ResetChannel(kDataSign);
    EXPECT_EQ(data->RefDone, 1);
    EXPECT_EQ(data->SignDone, 0);
    EXPECT_EQ(data->RefSampleCount, 0);
    EXPECT_EQ(data->SignMax, -65536.0f);
}

} // namespace
} // namespace datatest
