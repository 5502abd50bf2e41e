// Processing time of one full scan after its blocks have arrived: the clock evaluation
// and every spectrum, for 10,000 samples per channel resampled to 20,001 points. Also
// counts operator new calls per scan (expected: none).
#include "new_counter.h"
#include "reply_frames.h"
#include "synthetic_sweep.h"

#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/model_profile.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "slots/dialogs.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace datatest;

// One doc and one data object bound to slot 0 with shared settings and job, plus the prebuilt
// sample blocks of the four channels so they can be delivered again.
struct Slot {
    std::unique_ptr<lumavo::RUVizeDoc> doc = std::make_unique<lumavo::RUVizeDoc>();
    std::unique_ptr<lumavo::RUVize_Data> data = std::make_unique<lumavo::RUVize_Data>();
    lumavo::ScanSettings settings;
    lumavo::JobState job;
    lumavo::LibrarySettings globals;
    lumavo::HostReporter reporter{globals};
    std::vector<std::vector<uint8_t>> ref, rule, tias, sign;

    // Binds both objects first, then sets the model and a synthetic calibration: 15 breakpoints
    // whose levels fall by 3500 from 50,000 down to 1,000, and 1001 reference axis values from
    // 1,500,000 in steps of 100.
    explicit Slot(int model) {
        doc->Bind(0, settings, job, reporter);
        data->Bind(0, *doc, settings, job, globals, reporter);
        settings.ModelType = model;
        doc->ClockKind = 0;
        doc->BreakpointCount = 15;
        doc->RefPoints[1] = 10;
        for (auto *table : {doc->LevelTableSign, doc->LevelTableRef, doc->LevelTableTias})
            for (int k = 0; k < 15; ++k)
                table[0][k] = table[1][k] = 50000 - 3500 * k;
        for (int k = 0; k < 15; ++k)
            doc->BreakpointPower[k] = static_cast<int16_t>(-256 * 4 * k);
        doc->PowerRefCount = 1001;
        doc->PowerRefAxisValid = 1;
        for (int i = 0; i < 1001; ++i) {
            doc->PowerRefAxis[i] = 1500000.0f + 100.0f * float(i);
            doc->PowerRefCorrA[i] = doc->PowerRefCorrB[i] = static_cast<int16_t>(i % 50);
        }

        Sweep sweep;
        settings.StartWL = 1520;
        settings.StopWL = 1570;
        settings.SampleCount = sweep.samples;
        settings.DataLength = 20001;
        const Clock clock{GridLines(186000.0, 50.0, 200000.0)};
        // Below the model's own saturation limit, as a scan that is processed is.
        const double refLevel = std::min(30000.0, 0.75 * lumavo::ProfileOf(model).saturationCh3);
        // Each channel is rendered from the sweep by a function of wavelength: a constant
        // reference, the clock from its grid lines, and tias and sign rising as 10 × nm and 9 ×
        // nm.
        ref = Blocks(lumavo::kDataRef, Render(sweep, [refLevel](double) { return refLevel; }));
        rule =
            Blocks(lumavo::kDataClock, Render(sweep, [&](double nm) { return clock.Level(nm); }));
        tias = Blocks(lumavo::kDataTias, Render(sweep, [](double nm) { return nm * 10; }));
        sign = Blocks(lumavo::kDataSign, Render(sweep, [](double nm) { return nm * 9; }));
        data->BuildSampleAxis(sweep.samples, 1520.0f, 1570.0f);
        Deliver(lumavo::kDataRef, ref);
        Deliver(lumavo::kDataClock, rule);
        Deliver(lumavo::kDataTias, tias);
        Deliver(lumavo::kDataSign, sign);
    }

    static std::vector<std::vector<uint8_t>> Blocks(int channel,
                                                    const std::vector<uint16_t> &samples) {
        std::vector<std::vector<uint8_t>> out;
        for (size_t at = 0; at < samples.size(); at += 5000) {
            const size_t end = std::min(samples.size(), at + 5000);
            out.push_back(SampleBlock(channel, 120,
                                      {samples.begin() + long(at), samples.begin() + long(end)}));
        }
        return out;
    }

    // The channel is reset before its blocks are decoded in order, the same steps each time it is
    // delivered.
    void Deliver(int channel, const std::vector<std::vector<uint8_t>> &blocks) {
        data->ResetChannel(channel);
        for (const auto &block : blocks)
            data->DecodeSampleBlock(block.data(), int(block.size()), channel);
    }

    // What the full scan runs once the clock and the detector channels are in.
    void Process() {
        job.StopFlag = 0;
        data->EvaluateClock();
        data->BuildSpectrum(lumavo::kDataRef);
        // Only model 1 has a TIAS spectrum built; the other two are built for every model.
        if (settings.ModelType == 1)
            data->BuildSpectrum(lumavo::kDataTias);
        data->BuildSpectrum(lumavo::kDataSign);
    }
};

void BM_ClockAndSpectra(benchmark::State &state) {
    // The model comes from the benchmark argument, 0 or 1; one untimed Process must leave a valid
    // clock and 20,001 output points or the benchmark is skipped.
    Slot slot(static_cast<int>(state.range(0)));
    slot.Process();
    if (slot.data->ClockValid != 1 || slot.data->OutCount != 20001) {
        state.SkipWithError("the synthetic scan did not evaluate");
        return;
    }
    // New calls are counted over the whole loop and divided by the iteration count, so
    // new_per_scan is the average per scan.
    const long before = NewCalls();
    for (auto _ : state) {
        slot.Process();
        benchmark::DoNotOptimize(slot.data->SignSpectrum[10000]);
    }
    state.counters["new_per_scan"] =
        benchmark::Counter(double(NewCalls() - before) / double(state.iterations()));
    // The fringe count is that of the last Process.
    state.counters["fringes"] = double(slot.data->ValidPeaks.load());
}
BENCHMARK(BM_ClockAndSpectra)->Arg(0)->Arg(1)->ArgName("model")->Unit(benchmark::kMicrosecond);

void BM_DecodeAllBlocks(benchmark::State &state) {
    Slot slot(1);
    // Times the decoding of the four channels' prebuilt blocks, and counts new calls per pass as
    // in the benchmark above.
    const long before = NewCalls();
    for (auto _ : state) {
        slot.Deliver(lumavo::kDataRef, slot.ref);
        slot.Deliver(lumavo::kDataClock, slot.rule);
        slot.Deliver(lumavo::kDataTias, slot.tias);
        slot.Deliver(lumavo::kDataSign, slot.sign);
    }
    state.counters["new_per_scan"] =
        benchmark::Counter(double(NewCalls() - before) / double(state.iterations()));
}
BENCHMARK(BM_DecodeAllBlocks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
