// AnalyzeSpectrum on a full 20,001-point spectrum: eight pass bands (transmission) and
// one notch (reflection), with a little noise so the smoothing and candidate scan work.
#include "measure/spectrum_analysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Spectrum {
    std::vector<float> w, p;
};

// Fills wavelengths from 1530 nm in 0.002 nm steps, so point 20,000 is 1570 nm, and gives each
// point the highest of eight parabolic bands centred at 1532 + 4.8k nm, never below the -40 floor.
Spectrum eightBands(bool notch) {
    constexpr int kPoints = 20001;
    Spectrum s{std::vector<float>(kPoints), std::vector<float>(kPoints)};
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int i = 0; i < kPoints; ++i) {
        const double nm = 1530.0 + i * 0.002;
        s.w[std::size_t(i)] = float(nm);
        double v = -40.0;
        for (int k = 0; k < 8; ++k) {
            const double x = (nm - (1532.0 + 4.8 * k)) / 0.2;
            // x counts units of 0.2 nm, so band k peaks at -1 - 0.3k dB and is 3 dB down at x =
            // ±1; for k = 2 that is -1.6 dB at 1541.6 nm and -4.6 dB at ±0.2 nm.
            v = std::max(v, -1.0 - 0.3 * k - 3.0 * x * x);
        }
        // For the notch the curve is mirrored as -40 - v: a -1 dB peak becomes a -39 dB dip and
        // the floor becomes 0 dB; the fixed seed gives the same noise every run.
        s.p[std::size_t(i)] = float((notch ? -40.0 - v : v) + noise(rng));
    }
    return s;
}

void run(benchmark::State &state, int direction) {
    // The spectrum is built once, outside the timed loop, and the same results vector is refilled
    // each iteration.
    const Spectrum s = eightBands(direction == kmrdemo::kReflection);
    kmrdemo::ChannelResults results;
    int found = 0;
    for (auto _ : state) {
        kmrdemo::AnalysisOutcome out = kmrdemo::AnalyzeSpectrum(
            {s.w, s.p, "-3.0", "1535.000", "1560.000", direction}, results);
        found = out.channelCount;
        // Keeps the analysis call from being optimised away; found holds the last count for the
        // channels counter.
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["channels"] = found;
}

void BM_AnalyzeTransmission8Channels(benchmark::State &state) {
    run(state, kmrdemo::kTransmission);
}
void BM_AnalyzeReflectionNotch(benchmark::State &state) {
    run(state, kmrdemo::kReflection);
}

BENCHMARK(BM_AnalyzeTransmission8Channels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyzeReflectionNotch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
