// Cost of decoding a full calibration table (1001 reference points, 1024 clock lines),
// and of completing it at page 7 (swap, CRC, word table, decoding).
#include "cal_image_writer.h"

#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "slots/dialogs.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Starts from the writer's typical image and writes 1024 rising dwords from offset 4096, the last
// being 190,000,000 + 12,000 × 1023 = 202,276,000, and the words 0 to 1000 from offset 1024,
// ending at 3024 before the dwords start.
caltest::CalImageWriter FullClockTable() {
    caltest::CalImageWriter w = caltest::CalImageWriter::Typical(1, 2);
    w.Word(146, 1024);
    for (int i = 0; i < 1024; ++i)
        w.Dword(4096 + 4 * i, 190000000u + 12000u * static_cast<uint32_t>(i));
    for (int i = 0; i < 1001; ++i)
        w.Word(1024 + 2 * i, static_cast<uint16_t>(i));
    return w;
}

// The doc lives on the heap and is bound to slot 0 with the settings, job and reporter declared
// beside it; reporter comes after globals because it is built from it.
struct BoundDoc {
    std::unique_ptr<lumavo::RUVizeDoc> doc = std::make_unique<lumavo::RUVizeDoc>();
    lumavo::ScanSettings settings;
    lumavo::JobState job;
    lumavo::LibrarySettings globals;
    lumavo::HostReporter reporter{globals};
    BoundDoc() { doc->Bind(0, settings, job, reporter); }
};

void BM_ParseCalibrationTable(benchmark::State &state) {
    BoundDoc bound;
    const std::vector<uint8_t> image = FullClockTable().Transmitted();
    // All eight pages are stored once before timing; if any store does not return 1 the benchmark
    // is marked as skipped.
    for (int page = 0; page < 8; ++page) {
        const auto m = caltest::CalImageWriter::CtabReply(image, page);
        if (bound.doc->StoreCalibrationPage(m.data(), static_cast<int>(m.size())) != 1)
            state.SkipWithError("table not accepted");
    }
    for (auto _ : state) {
        // Decodes the same stored table again on every iteration.
        bound.doc->ParseCalibrationTable();
        benchmark::DoNotOptimize(bound.doc->CalFsr);
    }
}
BENCHMARK(BM_ParseCalibrationTable)->Unit(benchmark::kMicrosecond);

void BM_CompleteTableAtPageSeven(benchmark::State &state) {
    BoundDoc bound;
    const std::vector<uint8_t> image = FullClockTable().Transmitted();
    std::vector<std::vector<uint8_t>> pages;
    for (int page = 0; page < 8; ++page)
        pages.push_back(caltest::CalImageWriter::CtabReply(image, page));
    for (auto _ : state) {
        // Pages 0 to 6 are stored again outside the timing, so each timed call is only the page-7
        // store that completes the table.
        state.PauseTiming();
        for (int page = 0; page < 7; ++page)
            bound.doc->StoreCalibrationPage(pages[page].data(),
                                            static_cast<int>(pages[page].size()));
        state.ResumeTiming();
        const int result =
            bound.doc->StoreCalibrationPage(pages[7].data(), static_cast<int>(pages[7].size()));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CompleteTableAtPageSeven)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
