// What the frequency clock is worth: the dwdm device's -3 dB edges measured on the
// clock-based spectrum (full scan) and on the nominal axis that assumes a sweep linear in
// wavelength (align-mode trace of the same sweep), both against kmrsim's truth.
//   bench_accuracy_nominal_axis [startNm stopNm speed points]   (default 1548 1559 10 11001)
// prints one row per model, clock kind and noise setting.
#include "band_truth.h"
#include "lumavo.h"
#include "passband_edges.h"
#include "scan_wait.h"
#include "sim_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using accuracy::BandTruth;

constexpr int kPortIndex = 5;
// The sweep, from the command line.
int g_startNm = 1548, g_stopNm = 1559, g_speed = 10, g_points = 11001;

void IgnoreBox(const char *, const char *, int) {}

struct Worst {
    double edgePm = 0.0;  // largest |measured - true| over both edges of every band
    double meanPm = 0.0;  // mean of the signed errors (a shift of the whole axis shows here)
    double levelDb = 0.0; // largest |top - true| (only for the reference-removed spectrum)
    bool complete = true;
};

Worst Compare(const std::vector<double> &nm, const std::vector<double> &db,
              const std::vector<BandTruth> &truth, bool levels) {
    Worst w;
    const auto windows = accuracy::BandWindows(truth);
    double sum = 0.0;
    int n = 0;
    for (size_t b = 0; b < truth.size(); ++b) {
        const auto m = accuracy::MeasurePassBand(nm, db, windows[b].first, windows[b].second);
        if (!m.found) {
            w.complete = false;
            continue;
        }
        for (double e :
             {(m.leftNm - truth[b].leftNm) * 1000.0, (m.rightNm - truth[b].rightNm) * 1000.0}) {
            w.edgePm = std::max(w.edgePm, std::fabs(e));
            sum += e;
            ++n;
        }
        if (levels)
            w.levelDb = std::max(w.levelDb, std::fabs(m.levelDb - truth[b].levelDb));
    }
    w.meanPm = n ? sum / n : NAN;
    return w;
}

bool Measure(int model, int kind, bool noise, Worst &clock, Worst &nominal) {
    kmrtest::SimProcess sim({"--no-laser", "--device", "dwdm", "--noise", noise ? "on" : "off",
                             "--model", std::to_string(model), "--clock-kind", std::to_string(kind),
                             "--sweep-start", std::to_string(g_startNm), "--sweep-stop",
                             std::to_string(g_stopNm), "--sweep-speed", std::to_string(g_speed)});
    const auto at = sim.readyLine().find(" fclk ");
    if (at != std::string::npos)
        setenv("LUMAVO_FCLK_FILE", sim.readyLine().substr(at + 6).c_str(), 1);
    else
        unsetenv("LUMAVO_FCLK_FILE");
    const auto truth = accuracy::ReadBandTruth(sim.comDir() + "/kmrsim-truth.json");

    const int handle = Lumavo_Initialize_Port(kPortIndex);
    bool ok = handle > 0 && Lumavo_Initialize_Connection(handle) == 1 && !truth.empty();

    if (ok && Lumavo_Start_Scan(handle, g_startNm, g_stopNm, g_speed, 1, g_points, 0, 0) == 1 &&
        kmrtest::WaitForScan(handle, std::chrono::seconds(30)) == 1) {
        std::vector<float> wl(g_points), values(g_points);
        ok = Lumavo_Get_ScanData(handle, wl.data(), values.data(), g_points, 0) == 1;
        std::vector<double> nm(wl.begin(), wl.end()), db(values.begin(), values.end());
        for (double &x : nm)
            x /= 1000.0;
        clock = Compare(nm, db, truth, true);
    } else {
        ok = false;
    }

    // The align-mode trace is CH-1 in dBm on the nominal axis: each band's top is taken
    // from the trace itself, so only the edges' positions are compared.
    if (ok && Lumavo_AlignMode_Scan(handle, g_startNm, g_stopNm, g_speed, 0, 0) == 1 &&
        kmrtest::WaitForScan(handle, std::chrono::seconds(30)) == 1) {
        std::vector<float> axis(20480), dbm(20480);
        int count = 0;
        ok = Lumavo_Get_AlignMode_Data(handle, axis.data(), dbm.data(), &count, 0) == 1 &&
             count > 0 && count <= 20480;
        if (ok) {
            std::vector<double> nm(axis.begin(), axis.begin() + count),
                db(dbm.begin(), dbm.begin() + count);
            for (double &x : nm)
                x /= 1000.0;
            nominal = Compare(nm, db, truth, false);
        }
    } else {
        ok = false;
    }
    Lumavo_Release_All();
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5) {
        g_startNm = std::atoi(argv[1]);
        g_stopNm = std::atoi(argv[2]);
        g_speed = std::atoi(argv[3]);
        g_points = std::atoi(argv[4]);
    }
    if ((argc != 1 && argc != 5) || g_points < 2 || g_points > 20001) {
        std::fprintf(stderr, "usage: %s [startNm stopNm speed points(2..20001)]\n", argv[0]);
        return 2;
    }
    Lumavo_Set_Message_Handler(IgnoreBox);
    Lumavo_Initialize_Lib(0);
    std::printf("dwdm device, sweep %d..%d nm at %d nm/s, %d output points\n", g_startNm, g_stopNm,
                g_speed, g_points);
    std::printf("%-6s %-5s %-6s | %-28s | %-28s\n", "model", "kind", "noise",
                "clock axis: edge max/mean pm, top dB", "nominal axis: edge max/mean pm");
    int failures = 0;
    for (int model : {0, 1, 2}) {
        for (int kind : {0, 1, 2}) {
            for (bool noise : {false, true}) {
                Worst clock, nominal;
                if (!Measure(model, kind, noise, clock, nominal)) {
                    std::printf("%-6d %-5d %-6s | scan failed\n", model, kind,
                                noise ? "on" : "off");
                    ++failures;
                    continue;
                }
                std::printf("%-6d %-5d %-6s | %7.3f %8.3f %9.4f%s | %7.2f %8.2f%s\n", model, kind,
                            noise ? "on" : "off", clock.edgePm, clock.meanPm, clock.levelDb,
                            clock.complete ? "  " : " !", nominal.edgePm, nominal.meanPm,
                            nominal.complete ? "" : " !");
            }
        }
    }
    Lumavo_Set_Message_Handler(nullptr);
    return failures == 0 ? 0 : 1;
}
