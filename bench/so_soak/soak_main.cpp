// Soak: many scans through liblumavo.so over several slots at once, each against a fresh
// kmrsim with a fault drawn at random (seeded) from soak_faults.h. Every scan must end
// within its bound with a code its fault allows, resident memory must stay flat and no
// thread may be left behind. Prints the figures; exits 1 when a property fails.
#include "lumavo.h"
#include "soak_faults.h"
#include "soak_process.h"
#include "soak_sim.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Defaults are 1000 scans over 4 slots, seed 1, 15 s for a connection or a scan, and 4096 KiB of
// RSS growth after the warm-up; main's command-line options overwrite them.
struct Options {
    int scans = 1000;
    int slots = 4;
    unsigned seed = 1;
    double boundSeconds = 15.0;
    long rssSlackKib = 4096;
    std::vector<std::string> only; // fault names to draw from; empty: all
};

// One scan's story.
struct ScanRecord {
    // Index into SoakFaults(), used later to find the allowed codes and to tally per fault.
    int fault = 0;
    int connectCode = 0;
    int scanCode = 0;          // 0 when there was no scan
    double connectSeconds = 0; // Lumavo_Initialize_Connection
    double scanSeconds = 0;    // start to the end (or to the bound)
    bool stuck = false;        // still running at the bound: stopped by the soak
    // Set when the simulator gave no ready line; such a record is also marked unexpected and has
    // no connection.
    bool simFailed = false;
    bool unexpected = false;
};

// Installed by main: the message handler does nothing and the file chooser returns 0 on every
// call.
void IgnoreBox(const char *, const char *, int) {}
int CancelChooser(const char *, const char *, char *, int) {
    return 0;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The generator is seeded from the seed and the scan index alone (seed × 7919 + index). So scan i
// draws the same fault and model whichever slot or thread runs it. It then runs one start,
// connect, scan, poll, release cycle against its own simulator and judges the outcome.
ScanRecord RunOneScan(const Options &options, const std::string &comDir, int slot, int index) {
    ScanRecord r;
    std::mt19937 draw(options.seed * 7919u + static_cast<unsigned>(index));
    const auto &faults = soak::SoakFaults();
    r.fault = static_cast<int>(draw() % faults.size());
    if (!options.only.empty()) {
        std::vector<int> allowed;
        for (size_t f = 0; f < faults.size(); ++f)
            if (std::find(options.only.begin(), options.only.end(), faults[f].name) !=
                options.only.end())
                allowed.push_back(static_cast<int>(f));
        // With --fault, the same draw is reduced over the allowed list; a draw of 17 with two
        // allowed faults picks allowed[1]. The list cannot be empty because main checks every name
        // against SoakFaults.
        r.fault = allowed[static_cast<size_t>(r.fault) % allowed.size()];
    }
    const soak::SoakFault &fault = faults[static_cast<size_t>(r.fault)];
    // The second draw from the same generator, 0 or 1.
    const int model = static_cast<int>(draw() % 2); // KMR-100 or KMR-200, internal clock

    // --seed index + 1 gives every scan's simulator its own seed, tied to the index like the
    // fault.
    std::vector<std::string> args{
        "--model", std::to_string(model), "--sweep-start", "1530",   "--sweep-stop",
        "1570",    "--sweep-speed",       "100",           "--seed", std::to_string(index + 1)};
    args.insert(args.end(), fault.simArgs.begin(), fault.simArgs.end());
    // The simulator runs on module port slot + 1 while the library opens port index slot. Being
    // local, it is stopped by its destructor only after Lumavo_Release below.
    soak::SoakSim sim(comDir, slot + 1, args);
    if (!sim.ok()) {
        r.simFailed = true;
        r.unexpected = true;
        return r;
    }
    const int handle = Lumavo_Initialize_Port(slot);
    // A handle below 1001 is kept as the connect code and is always unexpected; nothing was
    // opened, so nothing is released.
    if (handle < 1001) {
        r.connectCode = handle;
        r.unexpected = true;
        return r;
    }
    // Connection time is measured on its own and compared against the same bound in the verdict.
    const auto connectStart = Clock::now();
    r.connectCode = Lumavo_Initialize_Connection(handle);
    r.connectSeconds = SecondsSince(connectStart);
    if (r.connectCode == 1) {
        const auto scanStart = Clock::now();
        const auto bound = std::chrono::duration<double>(options.boundSeconds);
        // A start that does not return 1 leaves its code in scanCode, judged against the fault's
        // scan codes like a final status.
        r.scanCode = Lumavo_Start_Scan(handle, 1530, 1570, 100, 1, 10001, 0, 0);
        if (r.scanCode == 1) {
            // Polls every 2 ms until a nonzero status or the bound elapses, so scanCode stays 0
            // only when time ran out.
            while ((r.scanCode = Lumavo_Is_Scan_Done(handle)) == 0 &&
                   Clock::now() - scanStart < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        r.scanSeconds = SecondsSince(scanStart);
        // A scan still running at the bound is stopped before the handle is released, and stuck
        // makes the record unexpected.
        if (r.scanCode == 0) {
            r.stuck = true;
            Lumavo_Stop_Scan(handle);
        }
    }
    Lumavo_Release(handle);
    // For example, bad-checksum-blocks with connect 1 and final -6 is unexpected, since only -11
    // is allowed. corrupt-cal-byte with connect -4 passes, because the scan set is checked only
    // when the connection gave 1.
    r.unexpected = r.stuck || r.connectSeconds > options.boundSeconds ||
                   fault.connectCodes.count(r.connectCode) == 0 ||
                   (r.connectCode == 1 && fault.scanCodes.count(r.scanCode) == 0);
    return r;
}

// Lists code x count in ascending code order; {1:3, -6:2} gives "-6x2 1x3". An empty map gives
// "-".
std::string CodesText(const std::map<int, int> &codes) {
    std::string text;
    for (const auto &[code, n] : codes)
        text += (text.empty() ? "" : " ") + std::to_string(code) + "x" + std::to_string(n);
    return text.empty() ? "-" : text;
}

} // namespace

// Parses the options and creates a private COM folder. It runs one thread per slot pulling scan
// indices from a shared counter, then tallies per fault. It fails on stuck or wrong-code scans,
// memory growth after warm-up, or a changed thread count.
int main(int argc, char **argv) {
    Options options;
    CLI::App app{"Soak: scans over several slots against kmrsim with random faults"};
    app.add_option("--scans", options.scans, "scans in all (default 1000)")
        ->check(CLI::PositiveNumber);
    app.add_option("--slots", options.slots, "slots scanning at once (default 4)")
        ->check(CLI::Range(1, 10));
    app.add_option("--seed", options.seed, "seed of the fault draw (default 1)");
    app.add_option("--bound", options.boundSeconds,
                   "seconds a connection or a scan may take at most (default 15)")
        ->check(CLI::PositiveNumber);
    app.add_option("--rss-slack", options.rssSlackKib,
                   "KiB resident memory may grow after the warm-up (default 4096)");
    std::vector<std::string> names;
    for (const auto &fault : soak::SoakFaults())
        names.push_back(fault.name);
    // Checking against the table's names guarantees that every name given matches a fault, which
    // RunOneScan relies on.
    app.add_option("--fault", options.only, "draw only from these faults (repeatable)")
        ->check(CLI::IsMember(names));
    CLI11_PARSE(app, argc, argv);

    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
    char pattern[] = "/tmp/kmrsoak.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string comDir = pattern;
    setenv("KMR_COM_DIR", comDir.c_str(), 1); // before any thread reads it
    Lumavo_Set_Message_Handler(IgnoreBox);
    Lumavo_Set_File_Chooser(CancelChooser);
    Lumavo_Initialize_Lib(0);

    // Taken after the library is initialised and before any slot thread, so both counts include
    // the library's own start-up state.
    const int baselineThreads = soak::ThreadCount();
    const long startRss = soak::ResidentKib();
    // One tenth of the scans, clamped to 1..50: 1000 gives 50, 30 gives 3 and 5 gives 1. It never
    // exceeds the scan count, so warmRss is always set.
    const int warmUp = std::max(1, std::min(50, options.scans / 10));
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    // -1 until the warm-up scan count is reached.
    std::atomic<long> warmRss{-1};
    std::atomic<long> peakRss{startRss};
    std::atomic<int> peakThreads{baselineThreads};
    std::vector<ScanRecord> records(static_cast<size_t>(options.scans));
    std::mutex printMutex;

    const auto start = Clock::now();
    std::vector<std::thread> slots;
    for (int s = 0; s < options.slots; ++s) {
        slots.emplace_back([&, s] {
            // fetch_add hands out each index exactly once, so every record is written by one
            // thread only. The vector is sized beforehand, so these writes need no lock.
            for (int i; (i = next.fetch_add(1)) < options.scans;) {
                records[static_cast<size_t>(i)] = RunOneScan(options, comDir, s, i);
                const int done = finished.fetch_add(1) + 1;
                const long rss = soak::ResidentKib();
                long seen = peakRss.load();
                // Raises the peak only when rss is larger; a failed compare_exchange_weak reloads
                // seen, so the loop ends once the peak is at least rss.
                while (rss > seen && !peakRss.compare_exchange_weak(seen, rss)) {
                }
                const int threads = soak::ThreadCount();
                int seenThreads = peakThreads.load();
                while (threads > seenThreads &&
                       !peakThreads.compare_exchange_weak(seenThreads, threads)) {
                }
                // done values are unique, so exactly one thread stores the reading taken after the
                // warm-up-th scan.
                if (done == warmUp)
                    warmRss = rss;
                // Progress every 100 finished scans, under the mutex so lines from different slots
                // do not interleave.
                if (done % 100 == 0) {
                    std::lock_guard lock(printMutex);
                    std::printf("%5d scans  %6.1f s  RSS %ld KiB  threads %d\n", done,
                                SecondsSince(start), rss, threads);
                    std::fflush(stdout);
                }
            }
        });
    }
    for (auto &t : slots)
        t.join();
    const double totalSeconds = SecondsSince(start);
    // Released only after every slot thread has joined, so no scan is in flight.
    Lumavo_Release_All();

    // Threads are joined by now; give anything the library let go of a moment to end.
    int endThreads = soak::ThreadCount();
    // Waits up to 200 × 10 ms = 2 s for the thread count to fall back to the baseline.
    for (int i = 0; i < 200 && endThreads > baselineThreads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        endThreads = soak::ThreadCount();
    }
    const long endRss = soak::ResidentKib();
    // Every simulator was stopped inside RunOneScan, so the folder is no longer in use.
    std::filesystem::remove_all(comDir);

    // Per fault: scans, codes, slowest connection and scan, stuck and unexpected ones.
    const auto &faults = soak::SoakFaults();
    // Per-fault totals; the code maps count how often each code occurred.
    struct Tally {
        int scans = 0, stuck = 0, unexpected = 0, simFailed = 0;
        std::map<int, int> connectCodes, scanCodes;
        double connectMax = 0, scanMax = 0;
    };
    std::vector<Tally> tallies(faults.size());
    std::vector<double> okScanSeconds;
    int stuck = 0, unexpected = 0;
    for (const ScanRecord &r : records) {
        Tally &t = tallies[static_cast<size_t>(r.fault)];
        ++t.scans;
        t.stuck += r.stuck;
        t.unexpected += r.unexpected;
        t.simFailed += r.simFailed;
        ++t.connectCodes[r.connectCode];
        // Scan codes are counted only for connected scans, matching the rule that judged them.
        if (r.connectCode == 1)
            ++t.scanCodes[r.scanCode];
        t.connectMax = std::max(t.connectMax, r.connectSeconds);
        t.scanMax = std::max(t.scanMax, r.scanSeconds);
        // Only scans that ended with 1; such a code can only follow a successful connection.
        if (r.scanCode == 1)
            okScanSeconds.push_back(r.scanSeconds);
        stuck += r.stuck;
        unexpected += r.unexpected;
    }
    std::printf("\n%-22s %5s %-10s %-22s %7s %7s %5s %5s\n", "fault", "scans", "connect",
                "scan status", "conn s", "scan s", "stuck", "wrong");
    for (size_t f = 0; f < faults.size(); ++f) {
        const Tally &t = tallies[f];
        // The wrong column is unexpected minus stuck, since every stuck scan is also counted as
        // unexpected.
        std::printf("%-22s %5d %-10s %-22s %7.2f %7.2f %5d %5d%s\n", faults[f].name, t.scans,
                    CodesText(t.connectCodes).c_str(), CodesText(t.scanCodes).c_str(), t.connectMax,
                    t.scanMax, t.stuck, t.unexpected - t.stuck,
                    t.simFailed ? "  (simulator did not start)" : "");
    }
    // Index size / 2 takes the upper middle value when the count is even.
    std::sort(okScanSeconds.begin(), okScanSeconds.end());
    if (!okScanSeconds.empty())
        std::printf("\ngood scans: median %.3f s, max %.3f s (bound %.1f s)\n",
                    okScanSeconds[okScanSeconds.size() / 2], okScanSeconds.back(),
                    options.boundSeconds);
    // Growth is counted from the warm-up reading rather than the start, so memory the first scans
    // allocate once is not counted.
    const long growth = endRss - warmRss.load();
    std::printf("%d scans over %d slots in %.1f s; stuck %d, wrong code %d\n", options.scans,
                options.slots, totalSeconds, stuck, unexpected - stuck);
    std::printf("RSS: start %ld KiB, after %d scans %ld KiB, end %ld KiB, peak %ld KiB "
                "(growth after warm-up %ld KiB, allowed %ld)\n",
                startRss, warmUp, warmRss.load(), endRss, peakRss.load(), growth,
                options.rssSlackKib);
    std::printf("threads: baseline %d, peak %d, end %d\n", baselineThreads, peakThreads.load(),
                endThreads);

    bool ok = true;
    // The printed count is the unexpected total, which already includes the stuck scans.
    if (stuck > 0 || unexpected > 0) {
        std::printf("FAIL: %d scans did not end within their bound or ended with a code "
                    "their fault does not allow\n",
                    unexpected);
        ok = false;
    }
    if (growth > options.rssSlackKib) {
        std::printf("FAIL: resident memory grew by %ld KiB\n", growth);
        ok = false;
    }
    // Any difference fails, fewer threads as well as more.
    if (endThreads != baselineThreads) {
        std::printf("FAIL: %d threads left behind\n", endThreads - baselineThreads);
        ok = false;
    }
    return ok ? 0 : 1;
}
