// A whole scan's processing allocates nothing: decoding every block, the clock
// evaluation and all spectra run on the record's fixed storage.
#include "new_counter.h"
#include "sweep_fixture.h"

namespace datatest {
namespace {

class ScanAllocationTest : public SweepTest {};

// Model type 1 with two breakpoints: each of the three level tables gets a first breakpoint of
// 50000 raw counts, and the power curve gets three axis points.
TEST_F(ScanAllocationTest, FullScanProcessingAllocatesNothing) {
    settings.ModelType = 1;
    doc->ClockKind = 0;
    doc->BreakpointCount = 2;
    doc->RefPoints[1] = 10;
    for (auto *table : {doc->LevelTableSign, doc->LevelTableRef, doc->LevelTableTias}) {
        table[0][0] = table[1][0] = 50000;
        table[0][1] = table[1][1] = 0;
    }
    doc->BreakpointPower[1] = -60 * 256;
    doc->PowerRefCount = 3;
    doc->PowerRefAxisValid = 1;
    doc->PowerRefAxis[0] = 1500000.0f;
    doc->PowerRefAxis[1] = 1550000.0f;
    doc->PowerRefAxis[2] = 1600000.0f;

    Sweep sweep;
    settings.StartWL = 1520;
    settings.StopWL = 1570;
    settings.SampleCount = sweep.samples;
    settings.DataLength = 20001;
    const Clock clock = GridClock();
    // Splits a channel's samples into blocks of up to 5000, so the 10000-sample sweep arrives as
    // two blocks per channel and crosses a block boundary.
    const auto blocks = [&](int channel, const std::vector<uint16_t> &samples) {
        std::vector<std::vector<uint8_t>> out;
        for (size_t at = 0; at < samples.size(); at += 5000)
            out.push_back(
                SampleBlock(channel, 120,
                            {samples.begin() + long(at),
                             samples.begin() + long(std::min(samples.size(), at + 5000))}));
        return out;
    };
    // All rendering and block building happens before the count starts, so the test's own vectors
    // are not counted.
    const auto ref = blocks(lumavo::kDataRef, Render(sweep, [](double) { return 30000.0; }));
    const auto rule =
        blocks(lumavo::kDataClock, Render(sweep, [&](double nm) { return clock.Level(nm); }));
    const auto tias = blocks(lumavo::kDataTias, Render(sweep, [](double nm) { return nm * 10; }));
    const auto sign = blocks(lumavo::kDataSign, Render(sweep, [](double nm) { return nm * 9; }));

    // From here until the count is read, no operator new call is allowed: sample axis, decoding,
    // clock evaluation and the spectra must all use storage that already exists.
    const long before = NewCalls();
    data->BuildSampleAxis(sweep.samples, 1520.0f, 1570.0f);
    for (const auto *channel : {&ref, &rule, &tias, &sign}) {
        const int code = channel == &ref    ? lumavo::kDataRef
                         : channel == &rule ? lumavo::kDataClock
                         : channel == &tias ? lumavo::kDataTias
                                            : lumavo::kDataSign;
        // Each channel is reset before its blocks arrive. The clock is evaluated right after its
        // own blocks, ahead of the detector channels, in the same order ScanClock follows.
        data->ResetChannel(code);
        for (const auto &block : *channel)
            data->DecodeSampleBlock(block.data(), int(block.size()), code);
        if (code == lumavo::kDataClock)
            data->EvaluateClock();
    }
    // The reference spectrum is built first, before Tias and Sign, as in the other spectrum tests.
    data->BuildSpectrum(lumavo::kDataRef);
    data->BuildSpectrum(lumavo::kDataTias);
    data->BuildSpectrum(lumavo::kDataSign);
    const long allocations = NewCalls() - before;

    ASSERT_EQ(data->ClockValid, 1);
    ASSERT_EQ(data->OutCount, 20001);
    EXPECT_EQ(allocations, 0);
}

} // namespace
} // namespace datatest
