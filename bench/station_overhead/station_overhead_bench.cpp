// The station core's overhead per device measurement: the session's blocking measure()
// (worker hop, scan polled every 10 ms, background removal, analysis, result building)
// against the library's own time for the same scan (start, done, fetch, polled every
// millisecond), and the part after the scan on its own. kmrsim paced, dwdm device,
// 40 nm at 100 nm/s, 20,001 points, the thru background removed.
#include "measurement/cycle_steps.h"
#include "measurement/measurement_result.h"
#include "paced_sweep.h"
#include "session/station_session.h"
#include "sim_process.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using benchsupport::Clock;
using benchsupport::median;
using benchsupport::msSince;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const benchsupport::PacedSweep sweep;
    const int kStart = sweep.startNm, kStop = sweep.stopNm, kSpeed = sweep.speedNmPerS,
              kPoints = sweep.points;

    kmrtest::SimProcess sim(sweep.simArgs());
    station::SessionOptions options;
    options.libraryPath = QStringLiteral(LUMAVO_SO_PATH);
    station::StationSession session(options);
    const station::CommandOutcome connected = session.connectModule(6);
    if (!connected.ok)
        return std::fprintf(stderr, "no connection: %s\n", connected.text.c_str()), 1;
    // A second binding to the same library for the bare scan.
    station::LumavoLibrary library(QStringLiteral(LUMAVO_SO_PATH));
    const int handle = session.moduleHandle();

    station::MeasurementRequest request;
    request.startNm = kStart;
    request.stopNm = kStop;
    request.speedNmPerS = kSpeed;
    request.points = kPoints;
    request.background = station::BackgroundHandling::Remove;
    request.backgroundDb.assign(kPoints, -1.0f); // a flat thru: 1 dB of loss removed

    std::vector<double> libraryMs, coreMs, afterScanMs;
    std::vector<float> wl(kPoints), pw(kPoints);
    station::MeasurementResult last;
    for (int i = 0; i < runs; ++i) {
        const double scanMs = benchsupport::TimeLibraryScan(library, handle, sweep, wl, pw);
        if (scanMs < 0)
            return 1;
        libraryMs.push_back(scanMs);

        auto t0 = Clock::now();
        last = session.measure(request);
        coreMs.push_back(msSince(t0));
        if (!last.ok() || !last.analysis || last.analysis->channels.size() != 8)
            return std::fprintf(stderr, "measurement failed: %s\n", last.statusText.c_str()), 1;
    }
    // After the scan: the result value built from the fetched arrays and analysed.
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        station::MeasurementResult result;
        result.request = request;
        result.wavelengthNm = wl;
        result.level = pw;
        station::removeBackground(result.level, request.backgroundDb);
        result.background = request.backgroundDb;
        result.unit = station::LevelUnit::dB;
        station::AnalyseResult(result);
        afterScanMs.push_back(msSince(t0));
    }
    const double lib = median(libraryMs), core = median(coreMs);
    std::printf("device measurement, %d nm at %d nm/s, %d points, paced kmrsim, %d runs\n",
                kStop - kStart, kSpeed, kPoints, runs);
    std::printf("library scan (start..fetch, 1 ms polls):   median %.1f ms\n", lib);
    std::printf("session measure() (blocking, whole result): median %.1f ms\n", core);
    std::printf("core overhead beyond the scan:              median %.1f ms\n", core - lib);
    std::printf("  of which result building and analysis:    median %.2f ms\n",
                median(afterScanMs));
    std::printf("  the rest: the 10 ms scan-poll interval and the worker hop\n");
    return 0;
}
