// Waits that keep the window's events running, so a click (above all a stop) is handled
// while an exchange waits. Deadlines on the monotonic clock: no counter wrap can end a
// wait early or stretch it.
#pragma once

#include <chrono>
#include <functional>

class QObject;

namespace station {

// Waits ms milliseconds (nothing for ms <= 0) while pending events are processed.
void WaitMilliseconds(double ms);

// Processes events until done() holds or the deadline passes. done() is tested again each
// time wakeUp runs: `connect` ties wakeUp to the signals that may change it, with `context`
// as receiver (it lives only for this wait). true when done().
class EventWait {
public:
    using Clock = std::chrono::steady_clock;
    using Connector = std::function<void(QObject *context, const std::function<void()> &wakeUp)>;
    static bool Until(const std::function<bool()> &done, Clock::time_point deadline,
                      const Connector &connect);
};

} // namespace station
