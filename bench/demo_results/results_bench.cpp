// The plot and the spectrum workbook at full size: PlotSpectrum of 20,001 points into a
// 1000 x 600 picture (full view and a zoomed view), and the 20,001-point workbook written
// to disk (its size is reported as a counter).
#include "results/plot_picture.h"
#include "results/result_workbooks.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Spectrum {
    std::vector<float> w, p;
};

// Built once on first use and shared by every benchmark, so its generation is never timed: 1520 nm
// in 0.004 nm steps up to 1600 nm, a slow ±15 dB swing around -20 dB plus a 0.3 dB fast ripple.
const Spectrum &spectrum() {
    static const Spectrum s = [] {
        Spectrum s;
        for (int i = 0; i < 20001; ++i) {
            s.w.push_back(1520.0f + 0.004f * float(i));
            s.p.push_back(float(-20.0 + 15.0 * std::sin(i * 0.003) + 0.3 * std::sin(i * 1.7)));
        }
        return s;
    }();
    return s;
}

void BM_PlotSpectrumFullView(benchmark::State &state) {
    kmrdemo::PlotPicture picture;
    picture.resize(1001, 601);
    for (auto _ : state)
        picture.PlotSpectrum(spectrum().w, spectrum().p, 3);
}

void BM_PlotSpectrumZoomed(benchmark::State &state) {
    kmrdemo::PlotPicture picture;
    picture.resize(1001, 601);
    // The first plot sets up the full view, so the drag below is read against that view before
    // PlotSpectrum() redraws with the zoom.
    picture.PlotSpectrum(spectrum().w, spectrum().p, 3);
    kmrdemo::PlotView &view = picture.view();
    view.PlotMode = kmrdemo::kPlotZoom;
    view.press({400, 200});
    // The drag spans 200 of the roughly 1000 pixels across.
    view.release({600, 400}); // a fifth of the wavelength range, most segments clipped
    picture.PlotSpectrum();
    for (auto _ : state)
        picture.PlotSpectrum(spectrum().w, spectrum().p, 3);
}

void BM_SaveSpectrumWorkbook(benchmark::State &state) {
    QTemporaryDir dir;
    // The same file is written over on every iteration; the temporary directory and the file go
    // away when dir leaves scope.
    const std::string file = dir.filePath("KMR_Spectrum.xlsx").toStdString();
    for (auto _ : state) {
        const kmrdemo::SaveStatus s = kmrdemo::SaveSpectrumWorkbook(
            file, spectrum().w, spectrum().p, kmrdemo::SpectrumMode::DeviceLoss);
        if (!s.ok)
            state.SkipWithError(s.message.c_str());
    }
    // The size is that of the file written by the last iteration.
    state.counters["file_bytes"] = double(QFileInfo(QString::fromStdString(file)).size());
}

void BM_SaveAnalysisWorkbook(benchmark::State &state) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("KMR_Test.xlsx").toStdString();
    kmrdemo::ChannelResults r;
    for (int k = 0; k < 8; ++k)
        r.push_back({1530.0f + 0.8f * float(k), 0.4f, -1.0f});
    for (auto _ : state)
        benchmark::DoNotOptimize(kmrdemo::SaveAnalysisWorkbook(file, r, 8).ok);
    state.counters["file_bytes"] = double(QFileInfo(QString::fromStdString(file)).size());
}

BENCHMARK(BM_PlotSpectrumFullView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotSpectrumZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSpectrumWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAnalysisWorkbook)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Unlike an empty check, an empty but set variable is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The Qt application must exist before any benchmark builds a PlotPicture, so it is created
    // before the benchmarks run.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
