#include "protocol/reply_parser.h"

#include "base/result_codes.h"
#include "link/frame_limits.h"
#include "protocol/frame.h"

#include <array>
#include <cstring>

namespace lumavo {

namespace {

constexpr int kIdentityBytes = 80;
constexpr int kIdentityOffset = 9;

bool IsWord(const uint8_t *message, const char *word) {
    return std::memcmp(message + 1, word, 4) == 0;
}

// The reply cannot hold the fields it announces: as bad as a wrong checksum.
int RejectReply(JobState &job) {
    job.StopFlag = 1;
    job.LastError = kBadReply;
    return 0;
}

int SampleChannelOf(const uint8_t *message) {
    for (int code : {kChannelSign, kChannelRefc, kChannelRule, kChannelTias}) {
        if (IsWord(message, ChannelWord(code)))
            return code;
    }
    return -1;
}

// Bytes a reply needs for `words` parameter words and its checksum.
constexpr int BytesFor(int words) {
    return 9 + 2 * words;
}

} // namespace

int ParseMessage(JobState &job, ReplyHandlers &handlers, Reporter &reporter, const uint8_t *message,
                 int length) {
    if (length < BytesFor(1))
        return RejectReply(job); // no status word, no checksum
    const uint16_t status = MessageWord(message, 0);
    const uint16_t checksum = static_cast<uint16_t>(message[length - 2] << 8 | message[length - 1]);

    if (status != 0) {
        job.StopFlag = 1;
        if (IsWord(message, "TRIG")) {
            if (status == 4) {
                reporter.Error(kTriggerTimeoutText);
                job.LastError = kTriggerTimeout;
            } else if (status == 5) {
                reporter.Error(kSweepClockTimeoutText);
                job.LastError = kSweepClockTimeout;
            } else {
                job.LastError = kModuleError;
            }
        }
        return 0;
    }

    if (FrameChecksum(message, length) != checksum)
        return RejectReply(job);

    const int channel = SampleChannelOf(message);
    if (channel >= 0) {
        if (length < BytesFor(3) || length < BytesFor(3 + MessageWord(message, 2)))
            return RejectReply(job);
        return handlers.OnSampleBlock(channel, message, length);
    }
    if (IsWord(message, "SNFV")) {
        int identity = length - 2 - kIdentityOffset;
        identity = identity < kIdentityBytes ? identity : kIdentityBytes;
        handlers.OnIdentity(message + kIdentityOffset, identity);
        return 1;
    }
    if (IsWord(message, "CTAB")) {
        if (length < BytesFor(3))
            return RejectReply(job);
        const int page = MessageWord(message, 2);
        const int result = handlers.OnCalibrationPage(message, length);
        if (page != 7)
            return 1;
        job.Connected = result;
        return result;
    }
    if (IsWord(message, "CKIN")) {
        if (length < BytesFor(2))
            return RejectReply(job);
        job.TlsOn = message[10];
        return 1;
    }
    if (IsWord(message, "DLOG")) {
        if (length < BytesFor(2))
            return RejectReply(job);
        const int count = MessageWord(message, 1);
        if (length < BytesFor(2 + count))
            return RejectReply(job);
        handlers.StoreLogCount(count);
        if (count == 0)
            return 1;
        const int result = handlers.OnLogBlock(message, length);
        job.LogResult = result;
        job.ScanStatus = result;
        return 1;
    }
    job.LastError = kBadReply; // a word we do not know: the job may go on
    return 0;
}

int ParseLocked(ProtocolSlot &slot, const uint8_t *message, int length) {
    const HeldBoxes boxesAfterTheLock;
    std::lock_guard lock(slot.parseMutex);
    return ParseMessage(slot.job, slot.handlers, slot.reporter, message, length);
}

int ParseReply(ProtocolSlot &slot) {
    std::array<uint8_t, kMaxMessageBytes> message{};
    const int length = slot.link.CopyMessage(message.data(), kMaxMessageBytes);
    return ParseLocked(slot, message.data(), length);
}

} // namespace lumavo
