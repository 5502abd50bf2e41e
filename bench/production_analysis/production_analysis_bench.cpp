// One full-range spectrum (1520 .. 1570 nm, 20,001 points) of the eight-channel dwdm device,
// every figure at the five default levels; and a demux port with its isolation.
#include "production_analysis.h"

#include "physics/device_model.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace station::production;

struct Spectrum {
    std::vector<double> nm, db;
};

// Builds 20,001 points from 1520 nm in 0.0025 nm steps, so the last is 1520 + 20000 × 0.0025 =
// 1570 nm. Each point adds Gaussian noise (sigma 0.005 dB) to the device model's transmission, and
// seed 1 gives every run the same spectrum.
Spectrum Sampled(const char *device) {
    const auto d = kmrsim::DeviceModel::fromName(device);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 0.005);
    Spectrum s;
    for (int i = 0; i < 20001; ++i) {
        const double nm = 1520.0 + i * 0.0025;
        s.nm.push_back(nm);
        s.db.push_back(d.transmissionDb(nm) + noise(rng));
    }
    return s;
}

// The spectrum is built before the timed loop, so only AnalyseProduction is measured. A result
// with no channels marks the benchmark as failed rather than timing an analysis that found
// nothing.
void Analyse(benchmark::State &state, const char *device, bool demux) {
    const Spectrum s = Sampled(device);
    ProductionRequest request;
    request.demuxPort = demux;
    for (auto _ : state) {
        ProductionResult r = AnalyseProduction(request, s.nm, s.db);
        benchmark::DoNotOptimize(r);
        if (r.channels.empty())
            state.SkipWithError("no channel");
    }
}

void BM_DwdmEightChannels(benchmark::State &state) {
    Analyse(state, "dwdm", false);
}
void BM_DemuxPort(benchmark::State &state) {
    Analyse(state, "demux", true);
}

BENCHMARK(BM_DwdmEightChannels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemuxPort)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
