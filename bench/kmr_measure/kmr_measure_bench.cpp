// `kmr measure` of the dwdm filter, 40 nm at 100 nm/s, 20,001 points, in paced kmrsim:
// wall time from the process start to the file written, held against the physical bound,
// the sweep plus every byte the run puts on the module's line (both directions, from the
// simulator's trace) at 92,160 bytes/s. Goal: at most 1.05 x bound + 50 ms.
//   bench_kmr_measure [runs]
#include "child_process.h"
#include "sim_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kBytesPerSecond = 92160.0; // 921,600 baud, 8N1
constexpr double kSweepSeconds = 40.0 / 100.0;

// Frame bytes of every module line in the trace ("rx TLSS ... (19 bytes)").
long TraceBytes(const std::string &trace) {
    long bytes = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("rx laser", 0) == 0 || line.rfind("tx laser", 0) == 0)
            continue;
        const size_t open = line.rfind(" (");
        if ((line.rfind("rx ", 0) == 0 || line.rfind("tx ", 0) == 0) && open != std::string::npos)
            bytes += std::atol(line.c_str() + open + 2);
    }
    return bytes;
}

struct Scenario {
    const char *name;
    std::vector<std::string> simArgs;
    std::vector<std::string> laserArgs;
};

int Run(const Scenario &s, int runs) {
    kmrtest::SimProcess sim(s.simArgs);
    const std::string out = sim.comDir() + "/dwdm.csv";
    std::vector<double> wall, bounds;
    for (int i = 0; i < runs; ++i) {
        sim.output(); // what came before this run
        const size_t before = sim.output().size();
        std::vector<std::string> argv{KMR_BIN,    "measure", "--module", "COM6",    "--start",
                                      "1530",     "--stop",  "1570",     "--speed", "100",
                                      "--points", "20001",   "--out",    out};
        argv.insert(argv.end(), s.laserArgs.begin(), s.laserArgs.end());
        std::filesystem::remove(out);
        const auto r = kmrtest::RunCommand(argv, {"KMR_COM_DIR=" + sim.comDir()});
        if (r.exitCode != 0 || !std::filesystem::exists(out)) {
            std::fprintf(stderr, "%s: kmr failed (%d): %s\n", s.name, r.exitCode, r.err.c_str());
            return 1;
        }
        const long bytes = TraceBytes(sim.output().substr(before));
        wall.push_back(r.elapsed.count() / 1000.0);
        bounds.push_back(kSweepSeconds + bytes / kBytesPerSecond);
    }
    std::vector<double> sorted = wall;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double bound = bounds.front();
    const double goal = 1.05 * bound + 0.050;
    std::printf("%-10s runs %d  bound %.3f s (sweep %.3f + %.0f bytes on the line)  "
                "wall best %.3f median %.3f worst %.3f s  median/bound %.3f  goal %.3f s: %s\n",
                s.name, runs, bound, kSweepSeconds, (bound - kSweepSeconds) * kBytesPerSecond,
                sorted.front(), median, sorted.back(), median / bound, goal,
                median <= goal ? "met" : "NOT met");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::string> common{"--device", "dwdm", "--paced", "--trace"};
    std::vector<std::string> noLaser = common;
    noLaser.insert(noLaser.end(), {"--no-laser", "--sweep-start", "1530", "--sweep-stop", "1570",
                                   "--sweep-speed", "100"});
    // kmr drives no laser: the module sweeps as the simulator is told.
    int failed = Run({"no laser", noLaser, {"--no-laser"}}, runs);
    // kmr switches the laser on, starts and stops its sweep and switches it off again: the
    // laser's own exchanges come on top of the module's bound.
    failed |= Run({"with laser", common, {"--laser", "COM7"}}, runs);
    return failed;
}
