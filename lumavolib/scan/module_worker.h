// The thread of a module's worker. A stop may forget a worker that does not end
// within its grace time; the thread is still owned here, so it is joined before the
// module's next worker starts (it cannot write into the next job's results) and at
// teardown (no thread runs after the library is unloaded).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumavo {

class ModuleWorker {
public:
    ModuleWorker() = default;
    ~ModuleWorker() { Join(); }
    ModuleWorker(const ModuleWorker &) = delete;
    ModuleWorker &operator=(const ModuleWorker &) = delete;

    // Joins the slot's previous worker (it must already have been told to stop), then
    // runs job on a new thread. False when the thread cannot be started.
    bool Start(std::function<void()> job);
    // Waits up to limit for the running job to end. True when none runs.
    bool WaitEnded(std::chrono::milliseconds limit);
    bool Running() const;
    // Waits for the thread, however long it takes.
    void Join();
    // Joins the worker only when it has already ended (never waits for a running one), so
    // a host that stops a scan and exits at once leaves no thread behind.
    void JoinIfEnded();

private:
    std::mutex threadMutex_; // the thread object itself: Start and Join
    std::thread thread_;
    mutable std::mutex stateMutex_;
    std::condition_variable ended_;
    bool running_ = false;
};

} // namespace lumavo
