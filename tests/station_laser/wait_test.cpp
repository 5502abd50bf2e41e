// Waits that keep events running: never shorter than asked, never stuck, and other work
// (a click, a timer, a nested wait) runs in the middle of them.
#include "laser/event_wait.h"

#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

using namespace station;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

TEST(WaitMilliseconds, RunsEventsAndNeverEndsEarly) {
    bool clicked = false;
    QTimer::singleShot(20, [&] { clicked = true; });
    const auto t0 = Clock::now();
    WaitMilliseconds(120.5);
    EXPECT_GE(MsSince(t0), 120.5);
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_TRUE(clicked);
}

TEST(WaitMilliseconds, NothingToWaitForReturnsAtOnce) {
    const auto t0 = Clock::now();
    WaitMilliseconds(0);
    WaitMilliseconds(-50);
    EXPECT_LT(MsSince(t0), 50);
}

TEST(WaitMilliseconds, LongWaitUnderEventsAndNestedWaitsKeepsItsDeadline) {
    // A busy window: a timer firing every millisecond, and handlers that wait themselves.
    QTimer busy;
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks % 50 == 0)
            WaitMilliseconds(30);
    });
    busy.start(1);
    const auto t0 = Clock::now();
    WaitMilliseconds(600);
    const double elapsed = MsSince(t0);
    busy.stop();
    EXPECT_GE(elapsed, 600);
    EXPECT_LT(elapsed, 3000);
    EXPECT_GT(ticks, 50);
}

TEST(EventWait, EndsAsSoonAsTheConditionHolds) {
    bool ready = false;
    QTimer trigger;
    trigger.setSingleShot(true);
    QObject::connect(&trigger, &QTimer::timeout, [&] { ready = true; });
    trigger.start(30);
    const auto t0 = Clock::now();
    const bool done =
        EventWait::Until([&] { return ready; }, Clock::now() + std::chrono::seconds(5),
                         [&](QObject *context, const std::function<void()> &wake) {
                             QObject::connect(&trigger, &QTimer::timeout, context, wake);
                         });
    EXPECT_TRUE(done);
    EXPECT_LT(MsSince(t0), 2000);
    // The wait's connection is gone with it: firing again touches nothing freed.
    trigger.start(0);
    WaitMilliseconds(10);
}

} // namespace
