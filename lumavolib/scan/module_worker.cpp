/*
 * Owns one worker thread at a time and tracks whether its job still runs. running_ is set under
 * stateMutex_ before the thread starts and cleared, with a notify, when the job returns; WaitEnded
 * and Running read it. threadMutex_ guards the thread object and is taken before stateMutex_.
 */
#include "scan/module_worker.h"

namespace lumavo {

bool ModuleWorker::Start(std::function<void()> job) {
    std::lock_guard threadLock(threadMutex_);
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            return false; // a worker cannot replace itself
        thread_.join();
    }
    {
        std::lock_guard lock(stateMutex_);
        running_ = true;
    }
    try {
        thread_ = std::thread([this, job = std::move(job)] {
            job();
            {
                std::lock_guard lock(stateMutex_);
                running_ = false;
            }
            ended_.notify_all();
        });
    } catch (...) {
        std::lock_guard lock(stateMutex_);
        running_ = false;
        return false;
    }
    return true;
}

bool ModuleWorker::WaitEnded(std::chrono::milliseconds limit) {
    std::unique_lock lock(stateMutex_);
    // The predicate returns at once when nothing runs and ignores spurious wakeups.
    return ended_.wait_for(lock, limit, [this] { return !running_; });
}

bool ModuleWorker::Running() const {
    std::lock_guard lock(stateMutex_);
    return running_;
}

void ModuleWorker::JoinIfEnded() {
    std::lock_guard threadLock(threadMutex_);
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    {
        std::lock_guard lock(stateMutex_);
        if (running_)
            return;
    }
    thread_.join(); // past its job: only the notification and the return are left
}

void ModuleWorker::Join() {
    std::lock_guard threadLock(threadMutex_);
    if (!thread_.joinable())
        return;
    // A thread cannot join itself, so Join called from the worker detaches it instead.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

} // namespace lumavo
