// Ctrl-C and SIGTERM for a command-line run: the signals are blocked in every thread (so
// no library or Qt thread is interrupted mid-call) and one watcher thread takes them. The
// first one runs the stop action (cancel the measurement) and is remembered; a second one
// ends the process at once with 130, for a stop that does not come.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kmr {

class InterruptWatch {
public:
    // Call before any other thread is started: threads inherit the blocked set.
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

    // What the first signal does (called on the watcher thread); replaced by a later call.
    void onInterrupt(std::function<void()> action);
    bool interrupted() const { return interrupted_.load(); }

private:
    void run();

    std::atomic<bool> interrupted_{false};
    std::mutex mutex_;
    std::function<void()> action_;
    std::thread thread_;
};

} // namespace kmr
