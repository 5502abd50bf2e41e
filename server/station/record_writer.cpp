/*
 * A single background thread drains a queue of record jobs into the results store. The constructor
 * starts Run, which first flushes the store's spool and then takes one job at a time. While a
 * job's store function runs outside the lock, its name is kept as inProgress. Each outcome then
 * goes to done for take(), and ready is called. Every field of State is guarded by its mutex and
 * signalled on changed. stop() refuses further submits and waits for the thread to go idle; if the
 * bound runs out, it marks the state abandoned, reports what was left and detaches the thread.
 */
#include "record_writer.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kmrd {

// Shared with the thread, so a thread left running past a stop still has what it uses.
struct RecordWriter::State {
    // Guards every other field; changed is notified after each change that stop or Run waits on.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<RecordJob> queue;
    std::vector<RecordOutcome> done;
    std::optional<std::string> inProgress;
    // True from construction until the spool flush ends, so stop's idle check also waits for the
    // flush.
    bool uploadingSpool = true;
    bool stopping = false;
    // Set only by a stop whose wait ran out; the thread then returns at its next check without
    // delivering outcomes.
    bool abandoned = false;
    std::function<void()> ready;
    std::unique_ptr<station::store::ResultStore> store;
    std::thread thread;
};

RecordWriter::RecordWriter(std::unique_ptr<station::store::ResultStore> store,
                           std::function<void()> ready)
    : state_(std::make_shared<State>()), where_(store->where()) {
    state_->store = std::move(store);
    state_->ready = std::move(ready);
    // The lambda holds its own shared_ptr copy, so State stays alive for a detached thread after
    // the writer is gone.
    state_->thread = std::thread([s = state_] { Run(s); });
}

RecordWriter::~RecordWriter() {
    if (!stopped_)
        stop(std::chrono::milliseconds::max());
}

void RecordWriter::submit(RecordJob job) {
    {
        std::lock_guard lock(state_->mutex);
        // After stop, jobs are dropped without an outcome.
        if (state_->stopping)
            return;
        state_->queue.push_back(std::move(job));
    }
    state_->changed.notify_all();
}

std::vector<RecordOutcome> RecordWriter::take() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->done, {});
}

RecordsLeft RecordWriter::stop(std::chrono::milliseconds bound) {
    RecordsLeft left;
    // A second stop, or the destructor after a stop, reports nothing left.
    if (stopped_)
        return left;
    stopped_ = true;
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
    const auto idle = [this] {
        return state_->queue.empty() && !state_->inProgress && !state_->uploadingSpool;
    };
    // For milliseconds::max() the unbounded wait is used rather than wait_for, which would have to
    // add the bound to the clock's current time.
    const bool finished = bound == std::chrono::milliseconds::max()
                              ? (state_->changed.wait(lock, idle), true)
                              : state_->changed.wait_for(lock, bound, idle);
    if (finished) {
        lock.unlock();
        state_->thread.join();
        return left;
    }
    state_->abandoned = true;
    // Cleared together with abandoned, so no further callback is made from the detached thread.
    state_->ready = nullptr;
    left.uploadingSpool = state_->uploadingSpool;
    if (state_->inProgress)
        left.inProgress.push_back(*state_->inProgress);
    for (const RecordJob &job : state_->queue)
        left.notStarted.push_back(job.what);
    // With the queue empty, the detached thread returns when it wakes instead of starting more
    // jobs.
    state_->queue.clear();
    state_->thread.detach();
    return left;
}

void RecordWriter::Run(const std::shared_ptr<State> &s) {
    // Records queued meanwhile wait: the spool holds older measurements, and the store keeps
    // them in the order measured.
    std::string away;
    s->store->flush(away); // a server that is away is not an error: it spools
    {
        std::lock_guard lock(s->mutex);
        s->uploadingSpool = false;
        // A stop that gave up during the flush ends the thread before it takes any job.
        if (s->abandoned)
            return;
    }
    s->changed.notify_all();
    for (;;) {
        RecordJob job;
        {
            std::unique_lock lock(s->mutex);
            s->changed.wait(lock, [&] { return !s->queue.empty() || s->stopping; });
            // On stop the loop keeps draining queued jobs and returns only once the queue is
            // empty.
            if (s->queue.empty() || s->abandoned)
                return;
            job = std::move(s->queue.front());
            s->queue.pop_front();
            s->inProgress = job.what;
        }
        RecordOutcome outcome;
        try {
            // Runs without the lock, so submit, take and stop are not held up by a slow store.
            outcome = job.store(*s->store);
        } catch (const std::exception &e) {
            // Out of memory while building a record loses that record, not the server.
            outcome = {};
            outcome.error = std::string("the record could not be built: ") + e.what();
        }
        outcome.seq = job.seq;
        std::lock_guard lock(s->mutex);
        s->inProgress.reset();
        // A stop that gave up meanwhile has already reported this job as in progress, so its
        // outcome is discarded.
        if (s->abandoned)
            return;
        s->done.push_back(std::move(outcome));
        if (s->ready)
            s->ready();
        s->changed.notify_all();
    }
}

} // namespace kmrd
