// The record writer: the spool's upload first, then records stored one after another in the
// order queued, an outcome for each, and a stop that reports what its bound left unfinished
// instead of dropping it.
#include "station/record_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace store = station::store;

// Takes records after a delay, in the order given, and refuses the ids it is told to; its
// spool's upload takes a delay of its own and is logged as "spool".
struct SlowStore final : store::ResultStore {
    // Shared between the test and the store the writer owns, so the saves can still be read after
    // the writer stops; the mutex guards saved against the writer's thread.
    struct Log {
        std::mutex mutex;
        std::vector<std::string> saved;
    };
    SlowStore(std::shared_ptr<Log> log, std::chrono::milliseconds delay,
              std::chrono::milliseconds uploadDelay, std::set<std::string> refuse)
        : log_(std::move(log)), delay_(delay), uploadDelay_(uploadDelay),
          refuse_(std::move(refuse)) {}

    // Logs the spool's upload as "spool" after its own delay and reports 0, which is why every
    // expected log starts with it.
    long flush(std::string &) override {
        std::this_thread::sleep_for(uploadDelay_);
        std::lock_guard lock(log_->mutex);
        log_->saved.push_back("spool");
        return 0;
    }

    // Every save sleeps its delay first, refused ones too. Refused ids are answered with an error
    // and not logged, and the rest are logged in the order they are saved.
    store::SaveOutcome save(const store::MeasurementRecord &record) override {
        std::this_thread::sleep_for(delay_);
        store::SaveOutcome out;
        if (refuse_.count(record.id)) {
            out.error = "refused " + record.id;
            return out;
        }
        std::lock_guard lock(log_->mutex);
        log_->saved.push_back(record.id);
        out.ok = true;
        out.id = record.id;
        return out;
    }
    // list, load and stats report nothing here; where() gives the name the writer is expected to
    // pass on.
    bool list(const store::ListFilter &, std::vector<store::MeasurementSummary> &,
              std::string &) override {
        return false;
    }
    std::optional<store::MeasurementRecord> load(const std::string &, std::string &) override {
        return std::nullopt;
    }
    bool stats(const store::StatsFilter &, store::SeriesStats &, std::string &) override {
        return false;
    }
    std::string where() const override { return "slow"; }

    std::shared_ptr<Log> log_;
    std::chrono::milliseconds delay_;
    std::chrono::milliseconds uploadDelay_;
    std::set<std::string> refuse_;
};

// Builds job seq, named r followed by seq. Its store call either throws bad_alloc, for a record
// that cannot be built, or saves a record with that id and copies the save's outcome into a record
// outcome. The lambda sets no seq on that outcome.
kmrd::RecordJob Job(uint64_t seq, bool throws) {
    kmrd::RecordJob job;
    job.seq = seq;
    job.what = "r" + std::to_string(seq);
    job.store = [id = job.what, throws](store::ResultStore &s) {
        if (throws)
            throw std::bad_alloc();
        store::MeasurementRecord record;
        record.id = id;
        const store::SaveOutcome saved = s.save(record);
        kmrd::RecordOutcome out;
        out.stored = saved.ok;
        out.id = saved.id;
        out.error = saved.error;
        return out;
    };
    return job;
}

TEST(RecordWriter, StoresInOrderAndAccountsForEveryRecord) {
    struct Case {
        const char *name;
        int records;
        std::chrono::milliseconds delay;
        std::chrono::milliseconds uploadDelay = 0ms;
        std::set<std::string> refused;
        std::set<uint64_t> throwing;
        std::chrono::milliseconds stopBound;
        bool leavesSome;           // the bound runs out before the queue
        bool leavesUpload = false; // ... before the spool's upload
    };
    // In the bounded rows, 300 ms saves against a 450 ms bound leave time for one save to finish
    // and the next to start. A 600 ms upload against a 100 ms bound leaves the upload itself
    // unfinished, with all three records left.
    const std::vector<Case> cases = {
        {"every record in order", 25, 0ms, 0ms, {}, {}, 5000ms, false},
        {"refused and unbuildable records are outcomes, later ones still go",
         6,
         0ms,
         0ms,
         {"r2", "r5"},
         {3},
         5000ms,
         false},
        {"a stop waits for a slow store within its bound", 4, 50ms, 0ms, {}, {}, 5000ms, false},
        {"past the bound the rest is reported", 6, 300ms, 0ms, {}, {}, 450ms, true},
        {"records queued during the spool's upload follow it",
         3,
         0ms,
         300ms,
         {},
         {},
         5000ms,
         false},
        {"past the bound during the upload every record is named",
         3,
         0ms,
         600ms,
         {},
         {},
         100ms,
         true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<SlowStore::Log>();
        std::atomic<int> readyCalls{0};
        // The ready callback is only counted; any outcome must have come with at least one call.
        kmrd::RecordWriter writer(
            std::make_unique<SlowStore>(log, c.delay, c.uploadDelay, c.refused),
            [&readyCalls] { ++readyCalls; });
        EXPECT_EQ(writer.where(), "slow");
        for (int i = 1; i <= c.records; ++i)
            writer.submit(Job(static_cast<uint64_t>(i), c.throwing.count(i) > 0));
        // stop waits up to the bound and returns what it left; take then collects the outcomes
        // produced before that.
        const kmrd::RecordsLeft left = writer.stop(c.stopBound);
        const std::vector<kmrd::RecordOutcome> outcomes = writer.take();
        EXPECT_EQ(!left.empty(), c.leavesSome);
        EXPECT_EQ(left.uploadingSpool, c.leavesUpload);
        // The store gets one record at a time, so at most one can be in progress.
        EXPECT_LE(left.inProgress.size(), 1u);
        if (!outcomes.empty()) {
            EXPECT_GT(readyCalls.load(), 0);
        }

        // Each record once, in order: an outcome, or named as left.
        std::vector<std::string> accounted;
        std::vector<std::string> stored;
        for (const kmrd::RecordOutcome &o : outcomes) {
            const std::string name = "r" + std::to_string(o.seq);
            accounted.push_back(name);
            // Refused ids and throwing seqs must come back unstored with an error text, and every
            // other record stored under its own id.
            const bool shouldStore = !c.refused.count(name) && !c.throwing.count(o.seq);
            EXPECT_EQ(o.stored, shouldStore) << name;
            EXPECT_EQ(o.error.empty(), shouldStore) << name << ": " << o.error;
            if (o.stored) {
                EXPECT_EQ(o.id, name);
                stored.push_back(name);
            }
        }
        // Outcomes come first, then the record in progress, then those not started, which matches
        // the queue order only if records were finished strictly in turn.
        accounted.insert(accounted.end(), left.inProgress.begin(), left.inProgress.end());
        accounted.insert(accounted.end(), left.notStarted.begin(), left.notStarted.end());
        std::vector<std::string> all;
        for (int i = 1; i <= c.records; ++i)
            all.push_back("r" + std::to_string(i));
        EXPECT_EQ(accounted, all);
        // The record in progress at the stop may still reach the store; nothing after it.
        std::vector<std::string> expected{"spool"};
        expected.insert(expected.end(), stored.begin(), stored.end());
        expected.insert(expected.end(), left.inProgress.begin(), left.inProgress.end());
        // Waits up to 300 × 10 ms = 3 s for the store's log to reach the expected length.
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard lock(log->mutex);
                if (log->saved.size() >= expected.size())
                    break;
            }
            std::this_thread::sleep_for(10ms);
        }
        // One more delay lets any save still running land, so an extra or late entry would show in
        // the comparison.
        std::this_thread::sleep_for(std::max(c.delay, c.uploadDelay));
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->saved, expected) << "the store took them in the order queued";
    }
}

} // namespace
