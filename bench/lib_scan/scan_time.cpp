// End-to-end time of a full scan through liblumavo.so against kmrsim in paced mode, held
// against the physical bound: the sweep itself plus the wire time of every frame.
#include "lumavo.h"
#include "sim_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr double kBytesPerSecond = 92160.0; // 921,600 baud, 8N1

int FrameBytes(int words) {
    return 9 + 2 * words;
}
// A sample block reply: status, reading, count, then the samples.
int BlockReplyBytes(int samples) {
    return FrameBytes(3 + samples);
}

} // namespace

int main() {
    constexpr int kRuns = 10;
    // 40 nm at 100 nm/s on a KMR-100: 0.4 s, and 9000 samples would be 22,500 a second, so
    // the sweep takes 8000 samples at 20,000 a second.
    constexpr int kSamples = 8000;
    constexpr double kSweepSeconds = 0.4;

    int bytes = FrameBytes(1) + FrameBytes(2);      // CKIN and its answer
    bytes += FrameBytes(5);                         // TLSS
    for (int channel = 0; channel < 3; ++channel) { // reference, clock, signal
        if (channel > 0)
            bytes += FrameBytes(2); // the channel's first request; TLSS brings the reference's
        bytes += BlockReplyBytes(5000) + FrameBytes(2) + BlockReplyBytes(kSamples - 5000);
    }
    const double bound = kSweepSeconds + bytes / kBytesPerSecond;

    kmrtest::SimProcess sim({"--no-laser", "--model", "0", "--clock-kind", "0", "--paced",
                             "--sweep-start", "1530", "--sweep-stop", "1570", "--sweep-speed",
                             "100"});
    Lumavo_Initialize_Lib(0);
    const int handle = Lumavo_Initialize_Port(5);
    if (handle < 1001 || Lumavo_Initialize_Connection(handle) != 1) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }
    std::vector<double> seconds;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (Lumavo_Start_Scan(handle, 1530, 1570, 100, 1, 10001, 0, 0) != 1) {
            std::fprintf(stderr, "scan not started\n");
            return 1;
        }
        int status = 0;
        while ((status = Lumavo_Is_Scan_Done(handle)) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 1) {
            std::fprintf(stderr, "scan ended with %d\n", status);
            return 1;
        }
    }
    Lumavo_Release(handle);
    std::sort(seconds.begin(), seconds.end());
    std::printf("bound: sweep %.3f s + wire %d bytes %.4f s = %.4f s\n", kSweepSeconds, bytes,
                bytes / kBytesPerSecond, bound);
    std::printf("scan: min %.4f s, median %.4f s, max %.4f s over %d runs\n", seconds.front(),
                seconds[kRuns / 2], seconds.back(), kRuns);
    std::printf("ratio (median / bound): %.3f (goal <= 1.10)\n", seconds[kRuns / 2] / bound);
    return 0;
}
