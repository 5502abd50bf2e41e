// kmrd over loopback against kmrsim:
//  1. *IDN? round trips from a raw socket client: median and 99th percentile (goal: median
//     < 0.3 ms);
//  2. TRACe:DATA? LEVel of 20,001 points as REAL,32 from a raw socket client (the server's
//     side plus loopback; goal < 1 ms) and through PyVISA (trace_visa.py; goal < 10 ms);
//  3. a measurement (paced kmrsim: the module's line at its real rate) with ten clients
//     polling STATus:OPERation:CONDition? every 10 ms, against the same with none
//     (goal: at most 1.02 x).
//   bench_kmrd [measurement runs per side]
#include "kmrd_process.h"
#include "scpi_client.h"
#include "sim_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kmrtest::KmrdProcess;
using kmrtest::ScpiClient;
using kmrtest::SimProcess;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the vector by value so the caller's order is kept, and rounds the rank: for 5000 samples p
// = 0.99 gives 0.99 × 4999 + 0.5 = 4949.51, index 4949; v must not be empty.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

// The simulator is made first so kmrd can be given a log path in its com directory; unique_ptr
// members are destroyed in reverse order, so kmrd goes before the simulator.
struct Station {
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<KmrdProcess> kmrd;
    explicit Station(std::vector<std::string> simArgs) {
        sim = std::make_unique<SimProcess>(simArgs);
        kmrd = std::make_unique<KmrdProcess>(
            sim->comDir() + "/kmrd.log",
            std::vector<std::string>{"--module", "COM6", "--no-laser"});
    }
};

void IdnRoundTrip() {
    Station st({"--no-laser"});
    ScpiClient c(st.kmrd->port());
    // 200 untimed queries warm up the connection and server before the 5000 timed ones.
    for (int i = 0; i < 200; ++i)
        c.query("*IDN?");
    std::vector<double> ms;
    for (int i = 0; i < 5000; ++i) {
        const auto t = Clock::now();
        const std::string r = c.query("*IDN?");
        ms.push_back(Ms(Clock::now() - t));
        // Any reply not starting with "Lumavo," ends the whole program with exit code 1.
        if (r.rfind("Lumavo,", 0) != 0) {
            std::fprintf(stderr, "bad reply: %s\n", r.c_str());
            std::exit(1);
        }
    }
    std::printf("*IDN? round trip, 5000 on loopback: median %.3f ms, p99 %.3f ms (goal: median "
                "< 0.3 ms)\n",
                Percentile(ms, 0.5), Percentile(ms, 0.99));
}

void TraceFetch() {
    Station st({"--no-laser", "--device", "dwdm"});
    ScpiClient c(st.kmrd->port());
    // One full 20,001-point measurement, waited for up to 60 s through *OPC?, so there is a trace
    // to fetch.
    if (c.query("SENS:SWE:POIN 20001;:INIT;*OPC?", std::chrono::seconds(60)) != "1") {
        std::fprintf(stderr, "measurement failed\n");
        std::exit(1);
    }
    // Every fetched block must then be 20,001 × 4 = 80,004 bytes; anything else or no block exits.
    c.send("FORM REAL,32;BORD SWAP\n");
    std::vector<double> ms;
    for (int i = 0; i < 300; ++i) {
        const auto t = Clock::now();
        c.send("TRAC:DATA? LEV\n");
        // Timed from sending the query until the whole block has been read.
        const auto block = c.readBlock();
        ms.push_back(Ms(Clock::now() - t));
        if (!block || block->size() != 20001 * 4) {
            std::fprintf(stderr, "bad block\n");
            std::exit(1);
        }
    }
    std::printf("TRAC:DATA? LEV, 20001 points REAL,32, raw socket: median %.3f ms, p99 %.3f ms "
                "(server side plus loopback; goal < 1 ms)\n",
                Percentile(ms, 0.5), Percentile(ms, 0.99));
    const std::string cmd = std::string("/usr/bin/python3 ") + TRACE_VISA_PY +
                            " --resource TCPIP::127.0.0.1::" + std::to_string(st.kmrd->port()) +
                            "::SOCKET";
    // Flushed first so this program's printed line comes out before the script's own output.
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "trace_visa.py failed\n");
}

// Times one INIT;*OPC? round trip; any reply other than "1" ends the program.
double TimedMeasurement(ScpiClient &c) {
    const auto t = Clock::now();
    const std::string r = c.query("INIT;*OPC?", std::chrono::seconds(60));
    if (r != "1") {
        std::fprintf(stderr, "measurement failed: %s\n", r.c_str());
        std::exit(1);
    }
    return Ms(Clock::now() - t);
}

void MeasurementWithPollers(int runs) {
    Station st({"--no-laser", "--paced", "--device", "dwdm"});
    ScpiClient c(st.kmrd->port());
    c.send("SENS:SWE:POIN 20001\n");
    // This first measurement is untimed, so the first quiet run is not a cold one.
    TimedMeasurement(c); // warm-up
    std::vector<double> quiet, polled;
    long polls = 0;
    // Each run takes a quiet measurement, then starts ten pollers, waits 50 ms and takes the
    // polled one, then stops and joins them.
    for (int run = 0; run < runs; ++run) {
        quiet.push_back(TimedMeasurement(c));
        std::atomic<bool> stop{false};
        std::atomic<long> count{0};
        std::vector<std::thread> pollers;
        for (int k = 0; k < 10; ++k)
            pollers.emplace_back([&] {
                // Each poller opens its own connection and shares stop and count with the others
                // by reference.
                ScpiClient p(st.kmrd->port());
                while (!stop) {
                    p.query("STAT:OPER:COND?");
                    ++count;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
        // Gives the pollers time to connect and begin polling before the timed measurement starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        polled.push_back(TimedMeasurement(c));
        stop = true;
        for (auto &t : pollers)
            t.join();
        // count is summed over all runs for the printed poll total.
        polls += count;
    }
    // The ratio is of the two medians, each over runs measurements.
    const double q = Percentile(quiet, 0.5), p = Percentile(polled, 0.5);
    std::printf("measurement (paced, 20001 points), median of %d: %.1f ms alone, %.1f ms with "
                "ten pollers every 10 ms (%ld polls): %.3f x (goal <= 1.02 x)\n",
                runs, q, p, polls, p / q);
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    IdnRoundTrip();
    TraceFetch();
    MeasurementWithPollers(runs);
    return 0;
}
