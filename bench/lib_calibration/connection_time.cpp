// Connection time through liblumavo.so against kmrsim in paced mode (921,600 baud 8N1),
// held against the wire's own time for the eight calibration pages.
#include "lumavo.h"
#include "sim_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    constexpr int kRuns = 10;
    constexpr double kBytesPerSecond = 92160.0;
    // Eight CTAB replies of 4,111 bytes; the 15-byte requests overlap nothing, so they count too.
    constexpr double kWireSeconds = 8 * (4111 + 15) / kBytesPerSecond;

    kmrtest::SimProcess sim({"--model", "1", "--clock-kind", "2", "--paced"});
    Lumavo_Initialize_Lib(0);
    const int handle = Lumavo_Initialize_Port(5);
    if (handle < 1001) {
        std::fprintf(stderr, "port did not open\n");
        return 1;
    }
    std::vector<double> seconds;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int result = Lumavo_Initialize_Connection(handle);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result != 1) {
            std::fprintf(stderr, "connection failed: %d\n", result);
            return 1;
        }
    }
    Lumavo_Release(handle);
    std::sort(seconds.begin(), seconds.end());
    double sum = 0;
    for (double s : seconds)
        sum += s;
    const double mean = sum / kRuns;
    // The connection also sends SSON and waits for its 11-byte reply.
    const double bound = kWireSeconds + (11 + 11) / kBytesPerSecond;
    std::printf("wire time of the 8 pages (+SSON): %.4f s\n", bound);
    std::printf("connection: min %.4f s, median %.4f s, mean %.4f s, max %.4f s over %d runs\n",
                seconds.front(), seconds[kRuns / 2], mean, seconds.back(), kRuns);
    std::printf("ratio (median / wire): %.3f (goal <= 1.15)\n", seconds[kRuns / 2] / bound);
    return 0;
}
