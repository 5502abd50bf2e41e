#include "scan/scan_worker.h"

#include "data/ruvize_data.h"
#include "protocol/reply_parser.h"
#include "protocol/send.h"
#include "scan/sweep_frame.h"
#include "slots/lumavo_lib_app.h"

#include <atomic>

namespace lumavo {

namespace {

constexpr int kJobFullScan = 3;
constexpr int kJobSingleChannel = 8;
// The code of a link that is not open: the module hung up under the job.
constexpr int kLinkHungUp = -5;

// Worker ids: non-zero, distinct per worker, so a worker can tell whether it is still the
// one its slot knows about.
std::atomic<int32_t> g_nextWorkerId{1};

int32_t NextWorkerId() {
    int32_t id = g_nextWorkerId.fetch_add(1);
    if (id <= 0) { // wrapped round after two billion scans
        g_nextWorkerId = 2;
        id = 1;
    }
    return id;
}

bool Stopped(Slot &slot) {
    return slot.table.StopFlag[slot.index].load() != 0;
}

bool Request(Slot &slot, const CommandFrame &frame) {
    return frame.length > 0 && SendScanRequest(slot.protocol, frame.data(), frame.length) == 1;
}

bool RequestBlock(Slot &slot, int channel, int offset, int count) {
    return Request(slot, BuildBlockRequest(channel, offset, count));
}

void ScanWorker(Slot slot, int32_t id) {
    const int s = slot.index;
    slot.table.LastError[s] = 0;
    bool ok = false;
    const int job = slot.table.JobKind[s].load();
    if (job == kJobFullScan)
        ok = RunFullScan(slot);
    else if (job == kJobSingleChannel)
        ok = RunSingleChannelScan(slot, slot.settings.Channel.load());

    // A worker that a stop or a release has forgotten leaves the slot's values alone:
    // they may already belong to the next job.
    int32_t expected = id;
    if (!slot.table.WorkerId[s].compare_exchange_strong(expected, 0))
        return;
    if (job == kJobFullScan || job == kJobSingleChannel) {
        if (ok) {
            slot.table.ScanStatus[s] = 1;
        } else if (slot.table.ScanStatus[s].load() != -9) {
            // A module that vanished is the reason, whatever its last reply said.
            const int lastError = slot.link.HungUp() ? kLinkHungUp : slot.table.LastError[s].load();
            slot.table.ScanStatus[s] = lastError != 0 ? lastError : -6;
        }
    }
    slot.table.StopFlag[s] = 1;
    slot.table.JobKind[s] = 0;
}

} // namespace

void SettlePreviousWorker(Slot &slot) {
    if (slot.table.WorkerId[slot.index].load() == 0)
        slot.worker.Join();
}

bool StartWorker(Slot &slot) {
    const int s = slot.index;
    slot.table.StopFlag[s] = 0;
    if (slot.table.WorkerId[s].load() != 0)
        return true; // the running worker carries on
    slot.data.Slot = s;
    const int32_t id = NextWorkerId();
    slot.table.WorkerId[s] = id;
    if (!slot.worker.Start([slot, id] { ScanWorker(slot, id); })) {
        slot.table.WorkerId[s] = 0;
        slot.table.StopFlag[s] = 1;
        return false;
    }
    return true;
}

bool FetchChannel(Slot &slot, int channel) {
    const int sampleCount = slot.settings.SampleCount.load();
    int received = 0;
    if (Stopped(slot))
        return false;
    for (;;) {
        const int done = ParseReply(slot.protocol);
        if (Stopped(slot))
            return false;
        if (done == 0) {
            received += slot.data.BlockCount.load();
            int count;
            if (received + kMaxBlockSamples <= sampleCount)
                count = kMaxBlockSamples;
            else if (received >= sampleCount)
                break;
            else
                count = sampleCount - received;
            if (!RequestBlock(slot, channel, received, count))
                return false;
        }
        if (Stopped(slot) || done == 1)
            break;
    }
    return !Stopped(slot);
}

bool RunSingleChannelScan(Slot &slot, int channel) {
    slot.link.CallbackEnabled = 0;
    slot.data.ResetChannel(channel);
    CommandFrame frame;
    if (!BuildSweepFrame(slot, channel, kMaxBlockSamples, frame))
        return false;
    if (!Request(slot, frame))
        return false;
    if (!FetchChannel(slot, channel))
        return false;
    if (slot.settings.RawMode.load() != 0)
        slot.data.ConvertSingleChannel();
    return !Stopped(slot);
}

bool RunFullScan(Slot &slot) {
    slot.link.CallbackEnabled = 0;
    slot.link.MessageReady = 0;
    CommandFrame frame;
    if (!BuildSweepFrame(slot, kChannelRefc, kMaxBlockSamples, frame) || !Request(slot, frame))
        return false;

    slot.data.ResetChannel(kChannelRefc);
    if (!FetchChannel(slot, kChannelRefc) || Stopped(slot))
        return false;

    if (!RequestBlock(slot, kChannelRule, 0, kMaxBlockSamples))
        return false;
    slot.data.ResetChannel(kChannelRule);
    if (!FetchChannel(slot, kChannelRule))
        return false;

    slot.data.EvaluateClock();
    if (Stopped(slot))
        return false;

    const int model = slot.settings.ModelType.load();
    if (model == 1 && RequestBlock(slot, kChannelTias, 0, kMaxBlockSamples)) {
        // The KMR-200 blends both detectors; without a CH-2 answer it goes on with CH-1.
        slot.data.ResetChannel(kChannelTias);
        if (!FetchChannel(slot, kChannelTias))
            return false;
    }
    if (Stopped(slot))
        return false;

    const int last = slot.settings.Channel.load() == 1 ? kChannelTias : kChannelSign;
    if (!RequestBlock(slot, last, 0, kMaxBlockSamples))
        return false;
    slot.data.ResetChannel(last);
    if (!FetchChannel(slot, last))
        return false;

    if (slot.data.ClockValid.load() != 0)
        slot.data.BuildSpectrum(kChannelRefc);
    if (model == 1) {
        slot.data.BuildSpectrum(kChannelTias);
        slot.data.BuildSpectrum(kChannelSign);
    } else {
        slot.data.BuildSpectrum(last);
    }
    return true;
}

} // namespace lumavo
