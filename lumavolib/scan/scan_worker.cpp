#include "scan/scan_worker.h"

#include "base/model_profile.h"
#include "data/data_texts.h"
#include "data/ruvize_data.h"
#include "protocol/frame.h"
#include "protocol/reply_parser.h"
#include "protocol/send.h"
#include "scan/module.h"
#include "scan/scan_texts.h"
#include "scan/sweep_frame.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace lumavo {

namespace {

// Worker ids: non-zero, distinct per worker, so a worker can tell whether it is still the
// one its module knows about.
std::atomic<int32_t> g_nextWorkerId{1};

int32_t NextWorkerId() {
    int32_t id = g_nextWorkerId.fetch_add(1);
    if (id <= 0) { // wrapped round after two billion scans
        g_nextWorkerId = 2;
        id = 1;
    }
    return id;
}

bool Stopped(Module &module) {
    return module.job.StopFlag.load() != 0;
}

using Clock = std::chrono::steady_clock;

// A running worker is given this long to notice StopFlag before it is forgotten.
constexpr std::chrono::milliseconds kStopGrace{100};

// A block request whose answer does not come in time, comes without samples or is not
// the block asked for is sent again, at most this often in all.
constexpr int kBlockAttempts = 4;
// The module answers a block request at once; the reply then takes its wire time at
// 921,600 baud (92,160 bytes/s). Beyond that and this margin the block is lost.
constexpr std::chrono::milliseconds kBlockReplyMargin{500};
constexpr long long kWireBytesPerSecond = 92160;
constexpr std::chrono::milliseconds kStopCheckInterval{1};

Clock::duration BlockWireTime(int count) {
    const long long bytes = 15 + 2LL * (count > 0 ? count : 0);
    return std::chrono::microseconds(bytes * 1000000 / kWireBytesPerSecond);
}

// What became of one block request.
enum class BlockTake {
    Done,    // taken; the channel is complete
    More,    // taken; more samples to come
    Failed,  // stopped, or a reply (error report, bad frame) ended the job
    Wrong,   // answered, but not with samples of the block asked for
    Missing, // no complete answer in time
};

// The block taken last by this thread's job: a module that sends a block twice would
// otherwise have its second copy taken for the next request, which it cannot be told
// from by timing once the line was busy.
thread_local uint64_t t_lastBlock = 0;

uint64_t Fingerprint(const uint8_t *message, int length) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (int i = 0; i < length; ++i)
        hash = (hash ^ message[i]) * 1099511628211ull;
    return hash;
}

// Waits for the block that answers write `serial`: the channel's word and 1..maxCount
// samples; other messages are passed over until the deadline. A block of 0 samples is an
// answer without data. Error reports and bad frames of the channel's word go to the
// parser as ever.
// A copy of the block taken before is passed over unless the request was repeated (a
// repeat answered the same way again is the data). A stop while it waits leaves the
// answer owed until owedUntil.
BlockTake TakeBlock(Module &module, uint32_t serial, int channel, int maxCount, bool repeated,
                    Clock::time_point deadline, Clock::time_point owedUntil) {
    std::atomic<int32_t> &stop = module.job.StopFlag;
    ReplyCopy reply;
    uint32_t looked = 0;
    for (;;) {
        const AwaitOutcome outcome = AwaitReply(
            module.link, serial, ChannelWord(channel), true, deadline,
            [&stop] { return stop.load() != 0; }, kStopCheckInterval, reply, looked);
        switch (outcome) {
        case AwaitOutcome::Stopped:
            module.owed.Owe(module.link, owedUntil);
            return BlockTake::Failed;
        case AwaitOutcome::Foreign:
            continue; // a stray (another word); the answer may still come
        case AwaitOutcome::NoReply:
        case AwaitOutcome::Incomplete:
            return BlockTake::Missing;
        case AwaitOutcome::Reply:
            break;
        }
        const uint8_t *m = reply.data();
        const int length = reply.length;
        const bool wellFormed = !MessageIs(m, length, "TRIG") && length >= 15 &&
                                MessageWord(m, 0) == 0 &&
                                FrameChecksum(m, length) == (m[length - 2] << 8 | m[length - 1]);
        uint64_t print = 0;
        if (wellFormed) {
            const int n = MessageWord(m, 2);
            if (n == 0)
                return BlockTake::Wrong; // the module's answer, without samples: ask again
            if (n > maxCount)
                continue; // a block asked for earlier
            print = Fingerprint(m, length);
            if (print == t_lastBlock && !repeated)
                continue;
        }
        const int done = ParseLocked(module.protocol, m, length);
        t_lastBlock = print;
        if (Stopped(module))
            return BlockTake::Failed;
        return done == 1 ? BlockTake::Done : BlockTake::More;
    }
}

// After a request was sent again, the answers to the earlier sends may still be on their
// way: they are let in and dropped here, so none is taken for the next request.
void DropLateAnswers(Module &module, int late, Clock::duration wireTime) {
    CSerialLink &link = module.link;
    const uint32_t before = link.StoredMessages();
    const auto until = Clock::now() + wireTime + kBlockReplyMargin;
    std::atomic<int32_t> &stop = module.job.StopFlag;
    while (static_cast<int>(link.StoredMessages() - before) < late) {
        link.MessageReady = 0;
        if (static_cast<int>(link.StoredMessages() - before) >= late)
            break;
        if (!link.WaitForMessage(
                until, [&stop] { return stop.load() != 0; }, kStopCheckInterval))
            break;
    }
    // A stop ends this wait, not the module's answers: the next job lets them in.
    const int arrived = static_cast<int>(link.StoredMessages() - before);
    if (stop.load() != 0 && arrived < late)
        module.owed.Owe(link, until, late - arrived);
}

// Asks for samples [offset, offset + count) of a channel, again when the answer is lost,
// empty or not the block asked for. Answers to sends that were given up on may still come:
// they are let in here when the block was taken, and owed to the next job when not (the
// job then ends, stopped or failed).
BlockTake FetchBlock(Module &module, int channel, int offset, int count) {
    const CommandFrame frame = BuildBlockRequest(channel, offset, count);
    if (frame.length == 0)
        return BlockTake::Failed;
    BlockTake took = BlockTake::Missing;
    int unanswered = 0;
    for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
        uint32_t serial = 0;
        if (Stopped(module) ||
            WriteFrame(module.protocol, frame.data(), frame.length, serial) != 1) {
            took = BlockTake::Failed;
            break;
        }
        const auto deadline = Clock::now() + BlockWireTime(count) + kBlockReplyMargin;
        took = TakeBlock(module, serial, channel, count, attempt > 0, deadline, deadline);
        if (took == BlockTake::Missing)
            ++unanswered;
        else if (took != BlockTake::Wrong)
            break;
    }
    if (unanswered == 0)
        return took;
    if (took == BlockTake::Done || took == BlockTake::More)
        DropLateAnswers(module, unanswered, BlockWireTime(count));
    else
        module.owed.Owe(module.link, Clock::now() + BlockWireTime(count) + kBlockReplyMargin,
                        unanswered);
    return took;
}

// A channel that cannot be fetched ends the job as a bad reply.
bool FailFetch(Module &module) {
    if (!Stopped(module)) {
        module.job.LastError = kBadReply;
        module.job.StopFlag = 1;
    }
    return false;
}

// Writes the sweep and takes its first block (of channel). A sweep without an answer in
// the scan budget fails as before (-6); a wrong answer is a bad reply.
BlockTake Sweep(Module &module, const CommandFrame &frame, int channel) {
    uint32_t serial = 0;
    if (Stopped(module) || WriteFrame(module.protocol, frame.data(), frame.length, serial) != 1)
        return BlockTake::Failed;
    int factor = module.settings.TimeoutFactor.load();
    if (factor > kMaxTimeoutFactor) {
        factor = kMaxTimeoutFactor;
        module.settings.TimeoutFactor = factor;
    }
    const auto pass = kScanPassPerFactor * (factor <= 1 ? 1 : factor);
    const auto deadline = Clock::now() + kScanPasses * (pass + std::chrono::milliseconds(1));
    const int first = std::min(module.settings.SampleCount.load(), kMaxBlockSamples);
    // The module answers when the sweep (and its averaging) is over.
    const ScanSettings &set = module.settings;
    const double sweepSeconds =
        set.SweepSpeed.load() > 0 ? (static_cast<double>(set.StopWL.load()) - set.StartWL.load()) /
                                        set.SweepSpeed.load() * std::max(set.AverageCount.load(), 1)
                                  : 0.0;
    const auto answerDue = Clock::now() +
                           std::chrono::milliseconds(static_cast<long long>(
                               std::clamp(sweepSeconds, 0.0, 86400.0) * 1000.0)) +
                           BlockWireTime(first) + kBlockReplyMargin;
    t_lastBlock = 0; // a new sweep: nothing taken yet
    const BlockTake took = TakeBlock(module, serial, channel, first, false, deadline, answerDue);
    if (took == BlockTake::Wrong) {
        FailFetch(module);
        return BlockTake::Failed;
    }
    return took == BlockTake::Missing ? BlockTake::Failed : took;
}

// Fetches the rest of a channel whose first block gave `first`.
bool FetchRest(Module &module, int channel, BlockTake first) {
    const int sampleCount = module.settings.SampleCount.load();
    int received = 0;
    BlockTake took = first;
    while (took == BlockTake::More) {
        received += module.data.BlockCount.load();
        if (received >= sampleCount)
            break;
        const int count = std::min(kMaxBlockSamples, sampleCount - received);
        took = FetchBlock(module, channel, received, count);
    }
    if (took == BlockTake::Wrong || took == BlockTake::Missing)
        return FailFetch(module);
    return took != BlockTake::Failed && !Stopped(module);
}

void ScanWorker(Module &module, int32_t id) {
    module.job.LastError = 0;
    bool ok = false;
    const int job = module.job.JobKind.load();
    if (job == kJobFullScan)
        ok = RunFullScan(module);
    else if (job == kJobSingleChannel)
        ok = RunSingleChannelScan(module, module.settings.Channel.load());

    // A worker that a stop or a release has forgotten leaves the module's values alone:
    // they may already belong to the next job.
    int32_t expected = id;
    if (!module.job.WorkerId.compare_exchange_strong(expected, 0))
        return;
    if (job == kJobFullScan || job == kJobSingleChannel) {
        if (ok) {
            module.job.ScanStatus = kOk;
        } else if (module.job.ScanStatus.load() != kStopped) {
            // A module that vanished is the reason, whatever its last reply said.
            const int lastError =
                module.link.HungUp() ? kNotConnected : module.job.LastError.load();
            module.job.ScanStatus = lastError != 0 ? lastError : kNoReply;
        }
    }
    module.job.StopFlag = 1;
    module.job.JobKind = kNoJob;
}

} // namespace

bool StopWorker(Module &module) {
    module.job.StopFlag = 1;
    if (module.worker.WaitEnded(kStopGrace))
        module.worker.JoinIfEnded();
    if (module.job.WorkerId.load() == 0)
        return false;
    module.job.WorkerId = 0;
    module.job.JobKind = kNoJob;
    return true;
}

void SettlePreviousWorker(Module &module) {
    if (module.job.WorkerId.load() == 0)
        module.worker.Join();
}

bool StartWorker(Module &module) {
    const int s = module.index;
    module.job.StopFlag = 0;
    if (module.job.WorkerId.load() != 0)
        return true; // the running worker carries on
    module.data.Slot = s;
    const int32_t id = NextWorkerId();
    module.job.WorkerId = id;
    if (!module.worker.Start([&module, id] { ScanWorker(module, id); })) {
        module.job.WorkerId = 0;
        module.job.StopFlag = 1;
        return false;
    }
    return true;
}

bool RunSingleChannelScan(Module &module, int channel) {
    module.link.CallbackEnabled = 0;
    module.data.ResetChannel(channel);
    CommandFrame frame;
    if (!BuildSweepFrame(module, channel, kMaxBlockSamples, frame))
        return false;
    if (!FetchRest(module, channel, Sweep(module, frame, channel)))
        return false;
    if (module.settings.RawMode.load() != 0)
        module.data.ConvertSingleChannel();
    return !Stopped(module);
}

bool RunFullScan(Module &module) {
    module.link.CallbackEnabled = 0;
    CommandFrame frame;
    if (!BuildSweepFrame(module, kChannelRefc, kMaxBlockSamples, frame))
        return false;
    module.data.ResetChannel(kChannelRefc);
    if (!FetchRest(module, kChannelRefc, Sweep(module, frame, kChannelRefc)) || Stopped(module))
        return false;

    module.data.ResetChannel(kChannelRule);
    if (!FetchRest(module, kChannelRule, FetchBlock(module, kChannelRule, 0, kMaxBlockSamples)))
        return false;

    module.data.EvaluateClock();
    if (Stopped(module))
        return false;
    if (module.data.ClockValid.load() == 0) {
        // Only a clock kind no evaluation knows leaves the clock invalid without a stop.
        module.job.LastError = kUnknownClockKind;
        return false;
    }

    const bool blends = ProfileOf(module.settings.ModelType.load()).blendsDetectors;
    if (blends) {
        // The KMR-200 blends both detectors; without a CH-2 answer it goes on with CH-1.
        module.data.ResetChannel(kChannelTias);
        const BlockTake first = FetchBlock(module, kChannelTias, 0, kMaxBlockSamples);
        if (first != BlockTake::Missing && !FetchRest(module, kChannelTias, first))
            return false;
    }
    if (Stopped(module))
        return false;

    const int last = module.settings.Channel.load() == 1 ? kChannelTias : kChannelSign;
    module.data.ResetChannel(last);
    if (!FetchRest(module, last, FetchBlock(module, last, 0, kMaxBlockSamples)))
        return false;

    if (module.data.ClockValid.load() != 0)
        module.data.BuildSpectrum(kChannelRefc);
    if (blends) {
        module.data.BuildSpectrum(kChannelTias);
        module.data.BuildSpectrum(kChannelSign);
    } else {
        module.data.BuildSpectrum(last);
    }
    return true;
}

} // namespace lumavo
