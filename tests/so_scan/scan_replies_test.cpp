// A scan takes only the replies it asked for: stray, duplicate, empty or missing blocks,
// replies of a stopped job and a second start never end in success with wrong data.
#include "scan_session.h"

#include <atomic>
#include <cmath>

namespace scantest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPoints = 1001;
// With noise off the simulated thru device reads 0 dB within this across the sweep.
constexpr float kThruToleranceDb = 0.5f;

// The largest deviation from 0 dB of the last scan's spectrum (infinity when it cannot be
// read or is not finite).
float WorstThruDeviation(int handle) {
    std::vector<float> wl(kPoints), values(kPoints);
    if (Lumavo_Get_ScanData(handle, wl.data(), values.data(), kPoints, 0) != 1)
        return INFINITY;
    float worst = 0.0f;
    for (float v : values)
        worst = std::isfinite(v) ? std::max(worst, std::fabs(v)) : INFINITY;
    return worst;
}

int StartThruScan(int handle) {
    return Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, kPoints, 0, 0);
}

// Block requests after the sweep (10000 samples a channel, the sweep brings the first 5000
// of the reference): 1 reference, 2 and 3 clock, 4 and 5 CH-1.
struct BlockFaultCase {
    const char *name;
    std::vector<std::string> args;
    int expected;
    std::chrono::milliseconds within;
};

TEST_F(ScanSession, BlockRepliesAreTakenOnlyForTheirRequest) {
    using std::chrono::milliseconds;
    const BlockFaultCase cases[] = {
        {"CH-1 block sent twice",
         {"--block-fault", "duplicate", "--block-fault-at", "4"},
         1,
         milliseconds(3000)},
        {"every block sent twice",
         {"--block-fault", "duplicate", "--block-fault-at", "1", "--block-fault-count", "0"},
         1,
         milliseconds(3000)},
        {"CKIN for a reference block",
         {"--block-fault", "ckin", "--block-fault-at", "1"},
         1,
         milliseconds(3000)},
        {"unknown word for a clock block",
         {"--block-fault", "unknown", "--block-fault-at", "3"},
         1,
         milliseconds(3000)},
        {"CH-1 block for a reference request",
         {"--block-fault", "other-channel", "--block-fault-at", "1"},
         1,
         milliseconds(3000)},
        {"CH-1 blocks for every reference request",
         {"--block-fault", "other-channel", "--block-fault-at", "1", "--block-fault-count", "0"},
         -11,
         milliseconds(5000)},
        {"a CH-1 block lost",
         {"--block-fault", "silent", "--block-fault-at", "5"},
         1,
         milliseconds(3000)},
        {"every block lost",
         {"--block-fault", "silent", "--block-fault-at", "1", "--block-fault-count", "0"},
         -11,
         milliseconds(5000)},
        {"blocks of 0 samples",
         {"--block-fault", "empty", "--block-fault-at", "1", "--block-fault-count", "0"},
         -11,
         milliseconds(3000)},
    };
    for (const BlockFaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--model", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const int handle = Connect(args);
        const auto start = Clock::now();
        ASSERT_EQ(StartThruScan(handle), 1);
        EXPECT_EQ(WaitForScan(handle, std::chrono::seconds(20)), c.expected);
        EXPECT_LT(Clock::now() - start, c.within);
        if (c.expected == 1) {
            EXPECT_LT(WorstThruDeviation(handle), kThruToleranceDb);
        }
        Lumavo_Release_All();
        sim.reset();
    }
}

// Paced: the sweep takes 0.5 s, then each 5000-sample block 0.11 s on the wire; the stop
// falls during the sweep (its first block still to come), or while a clock or CH-1 block
// of the first job is still arriving.
TEST_F(ScanSession, ALateBlockOfAStoppedScanNeverReachesTheNext) {
    const int handle = Connect({"--model", "0", "--paced"});
    for (int stopAfterMs : {200, 780, 1000}) {
        SCOPED_TRACE(stopAfterMs);
        ASSERT_EQ(StartThruScan(handle), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
        ASSERT_EQ(Lumavo_Is_Scan_Done(handle), 0) << "the stop must fall inside the scan";
        EXPECT_EQ(Lumavo_Stop_Scan(handle), -9);
        ASSERT_EQ(StartThruScan(handle), 1);
        EXPECT_EQ(WaitForScan(handle), 1);
        EXPECT_LT(WorstThruDeviation(handle), kThruToleranceDb);
    }
}

TEST_F(ScanSession, ASecondStartWhileAScanRunsIsRefused) {
    const int handle = Connect({"--model", "0", "--paced"}, 1);
    ASSERT_EQ(StartThruScan(handle), 1);
    EXPECT_EQ(StartThruScan(handle), -30);
    EXPECT_EQ(KVR_Lumavo::Lumavo_CH_Scan(handle, 1520, 1570, 100, 1, 2, 0), -30);
    float power = 0.0f;
    EXPECT_EQ(Lumavo_Read_PowerMeter(handle, 0, &power), -30);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "A Lumavo scan is running. Stop it first. Can't start Lumavo.");
    EXPECT_EQ(WaitForScan(handle), 1);
    EXPECT_LT(WorstThruDeviation(handle), kThruToleranceDb);
    // Once it has ended the next one starts.
    ASSERT_EQ(StartThruScan(handle), 1);
    EXPECT_EQ(WaitForScan(handle), 1);
}

TEST_F(ScanSession, StartsFromSeveralThreadsRunOneJob) {
    const int handle = Connect({"--model", "0", "--paced"});
    constexpr int kThreads = 4;
    std::atomic<int> ready{0};
    std::atomic<int> started{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            const int result = StartThruScan(handle);
            (result == 1 ? started : refused).fetch_add(1);
            EXPECT_TRUE(result == 1 || result == -30) << result;
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(refused.load(), kThreads - 1);
    EXPECT_EQ(WaitForScan(handle), 1);
    EXPECT_LT(WorstThruDeviation(handle), kThruToleranceDb);
}

TEST_F(ScanSession, AClockKindOutsideTheKnownThreeIsRefused) {
    // A good module first, so that a spectrum of it is in the slot.
    int handle = Connect({"--model", "0"}, 1);
    ASSERT_EQ(StartThruScan(handle), 1);
    ASSERT_EQ(WaitForScan(handle), 1);
    Lumavo_Release_All();
    handle = Connect({"--model", "0", "--clock-kind", "3"}, 1);
    EXPECT_EQ(StartThruScan(handle), -31);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unknown Frequency Clock type in the Calibration Table. Can't start "
                             "Lumavo.");
    float wl[4], values[4];
    EXPECT_NE(Lumavo_Get_ScanData(handle, wl, values, 4, 0), 1) << "no spectrum of before";
}

} // namespace
} // namespace scantest
