/*
 * Checks a worker that runs one job at a time on its own thread. Start hands it a job, Running
 * reports whether one is active, WaitEnded waits up to a bound and says whether the job ended, and
 * destruction joins a running job. A WaitEnded that runs out leaves the job running but no longer
 * reported, and the next Start still waits for it to end before running its own job.
 */
#include "scan/module_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(ModuleWorker, AStopThatTimesOutForgetsTheJobButTheNextStartWaitsForIt) {
    lumavo::ModuleWorker worker;
    std::atomic<bool> release{false};
    std::atomic<int> firstEnded{0};
    ASSERT_TRUE(worker.Start([&] {
        while (!release.load())
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(30ms); // still writing when the next job is asked for
        firstEnded = 1;
    }));
    EXPECT_TRUE(worker.Running());
    EXPECT_FALSE(worker.WaitEnded(50ms)); // the grace time passes; the job is forgotten

    release = true;
    std::atomic<int> seenBySecond{-1};
    // After release the first job sleeps 30 ms more, so the second job reads 1 only if the worker
    // held it back until the first one had finished.
    ASSERT_TRUE(worker.Start([&] { seenBySecond = firstEnded.load(); }));
    EXPECT_TRUE(worker.WaitEnded(1s));
    EXPECT_EQ(seenBySecond.load(), 1); // the first job had ended before the second began
    EXPECT_FALSE(worker.Running());
}

TEST(ModuleWorker, WaitEndedReturnsAsSoonAsTheJobEnds) {
    lumavo::ModuleWorker worker;
    EXPECT_TRUE(worker.WaitEnded(0ms)); // nothing runs
    ASSERT_TRUE(worker.Start([] { std::this_thread::sleep_for(20ms); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(worker.WaitEnded(1s));
    // The job lasts 20 ms, so a wait well under 500 ms shows WaitEnded returned at the job's end
    // rather than at its 1 s bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST(ModuleWorker, DestructionJoinsARunningJob) {
    std::atomic<bool> ended{false};
    {
        lumavo::ModuleWorker worker;
        ASSERT_TRUE(worker.Start([&] {
            std::this_thread::sleep_for(30ms);
            ended = true;
        }));
    }
    // Leaving the scope blocked until the job had set the flag.
    EXPECT_TRUE(ended.load());
}

} // namespace
