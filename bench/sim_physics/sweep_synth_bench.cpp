/*
 * Times synthesiseSweep on the dwdm device over 1520..1570 nm at 100. Each case's two arguments
 * give the sample count and the model passed to physicalCalibrationContent. Throughput is reported
 * as samples processed.
 */
#include "physics/physical_calibration.h"
#include "physics/sweep_synth.h"

#include <benchmark/benchmark.h>

using namespace kmrsim;

// One averaged sweep of all four channels on a dwdm device, noise on.
static void SynthesiseSweep(benchmark::State &state) {
    const int model = static_cast<int>(state.range(1));
    const CalibrationContent c = physicalCalibrationContent(model, 2);
    const InstrumentPhysics physics(c);
    const DeviceModel dwdm = DeviceModel::fromName("dwdm");
    SweepConditions cond;
    cond.sweep = {1520.0, 1570.0, 100.0};
    cond.readingTenths = c.operatingReading;
    const int n = static_cast<int>(state.range(0));
    // The second field is the count divided by 0.5, so 10000 samples give 20000 and 20000 give
    // 40000.
    const SweepRequest req{n, n / 0.5, 1};
    std::mt19937_64 rng(1);
    // The generator is seeded once outside the loop, so each iteration draws fresh noise but the
    // whole run repeats exactly.
    for (auto _ : state)
        benchmark::DoNotOptimize(synthesiseSweep(physics, dwdm, req, cond, rng));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(SynthesiseSweep)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
