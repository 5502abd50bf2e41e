// What the end-to-end measurement benchmarks share: the paced dwdm sweep they time, the
// library's own scan of it as the yardstick, and their statistics.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct PacedSweep {
    int startNm = 1530, stopNm = 1570, speedNmPerS = 100, points = 20001;

    std::vector<std::string> simArgs() const {
        return {"--paced",       "--no-laser",
                "--device",      "dwdm",
                "--sweep-start", std::to_string(startNm),
                "--sweep-stop",  std::to_string(stopNm),
                "--sweep-speed", std::to_string(speedNmPerS)};
    }
};

// The library's own time for the sweep in ms (start, 1 ms polls, fetch); negative, with
// the reason on stderr, when the scan fails.
template <class Library>
double TimeLibraryScan(Library &library, int handle, const PacedSweep &s, std::vector<float> &wl,
                       std::vector<float> &pw) {
    wl.resize(static_cast<size_t>(s.points));
    pw.resize(static_cast<size_t>(s.points));
    const auto t0 = Clock::now();
    if (library.Start_Scan(handle, s.startNm, s.stopNm, s.speedNmPerS, 1, s.points, 0, 0) != 1)
        return std::fprintf(stderr, "library scan refused\n"), -1.0;
    int status = 0;
    while ((status = library.Is_Scan_Done(handle)) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (status != 1 || library.Get_ScanData(handle, wl.data(), pw.data(), s.points, 0) != 1)
        return std::fprintf(stderr, "library scan failed: %d\n", status), -1.0;
    return msSince(t0);
}

} // namespace benchsupport
