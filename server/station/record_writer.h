// The one thread that stores measurement records. It owns the results store, so a database
// server that is slow or does not answer holds up this thread only, never the clients.
// Records are stored in the order they were queued; each gives one outcome.
#pragma once

#include "result_store.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kmrd {

struct RecordOutcome {
    uint64_t seq = 0;
    bool stored = false;
    std::string id;
    std::string verdict;
    std::string error; // why it was not stored, for the client that started the measurement
    std::string log;   // what happened, for the log
};

struct RecordJob {
    uint64_t seq = 0;
    std::string what; // names the record in the log should it never be finished
    std::function<RecordOutcome(station::store::ResultStore &)> store;
};

// What a stop left behind: the record being stored when the wait ran out (it may still get
// to the store or its spool) and those never begun, oldest first; or the spool's upload
// still running (what it has not uploaded stays in the spool).
struct RecordsLeft {
    std::vector<std::string> inProgress;
    std::vector<std::string> notStarted;
    bool uploadingSpool = false;
    bool empty() const { return inProgress.empty() && notStarted.empty() && !uploadingSpool; }
};

class RecordWriter {
public:
    // The thread first uploads what the store's spool holds, then stores records.
    // ready: called on the writer's thread when outcomes wait for take(); it must only post.
    RecordWriter(std::unique_ptr<station::store::ResultStore> store, std::function<void()> ready);
    ~RecordWriter(); // stop() without a bound when it was not called
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    const std::string &where() const { return where_; }
    void submit(RecordJob job);
    std::vector<RecordOutcome> take();
    // Takes no more records and waits up to `bound` for the queued ones. Past it, the
    // thread is left to end on its own and nothing more is reported.
    RecordsLeft stop(std::chrono::milliseconds bound);

private:
    struct State;
    static void Run(const std::shared_ptr<State> &s);

    std::shared_ptr<State> state_;
    std::string where_;
    bool stopped_ = false;
};

} // namespace kmrd
