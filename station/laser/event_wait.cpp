/*
 * Runs a nested Qt event loop until a condition holds or a steady-clock deadline passes, so the
 * window's events keep running during the wait. Signals tied in through the connector re-test the
 * condition at once. A timer limits each pass of the loop. WaitMilliseconds is the same wait with
 * a condition that never holds.
 */
#include "laser/event_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace station {

bool EventWait::Until(const std::function<bool()> &done, Clock::time_point deadline,
                      const Connector &connect) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool finished = false;
    QObject context; // its destruction cuts every connection made for this wait
    if (connect)
        connect(&context, [&] {
            // finished stops a later signal from quitting the loop again after done() has already
            // held.
            if (!finished && done()) {
                finished = true;
                loop.quit();
            }
        });
    while (!finished) {
        // Rounding up means the timer never fires before the deadline. Each pass re-arms the timer
        // for whatever time is left.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        // The clamp keeps the interval within int range; a longer wait simply takes several
        // passes.
        timer.start(static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        loop.exec();
        timer.stop();
        // done() is tested after every pass, which catches changes that no connected signal
        // reported.
        finished = finished || done();
    }
    return finished;
}

void WaitMilliseconds(double ms) {
    if (!(ms > 0))
        return;
    const auto deadline =
        EventWait::Clock::now() + std::chrono::duration_cast<EventWait::Clock::duration>(
                                      std::chrono::duration<double, std::milli>(ms));
    EventWait::Until([] { return false; }, deadline, nullptr);
}

} // namespace station
