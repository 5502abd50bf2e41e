/*
 * Validates one stored module reply and passes it, by its four-letter word, to a parser that
 * checks the announced field count and hands the payload to ReplyHandlers, recording outcomes in
 * JobState. ParseMessage checks the length, then the status word, then the trailing checksum, and
 * only then uses the word's table entry. ParseLocked wraps that in the slot's parse mutex, and
 * ParseReply first copies the link's message into a local buffer. Failures return 0 and mark the
 * job through StopFlag, LastError or both.
 */
#include "protocol/reply_parser.h"

#include "base/result_codes.h"
#include "link/frame_limits.h"
#include "protocol/frame.h"

#include <array>
#include <string_view>

namespace lumavo {

namespace {

constexpr int kIdentityBytes = 80;
constexpr int kIdentityOffset = 9;

// One reply being parsed, with what its handler may change.
struct Reply {
    // References, so a parser's writes land in the caller's job state and handlers; bundling them
    // gives every table entry one signature.
    JobState &job;
    ReplyHandlers &handlers;
    Reporter &reporter;
    const uint8_t *message;
    int length;
};

// The reply cannot hold the fields it announces: as bad as a wrong checksum.
int RejectReply(const Reply &r) {
    // Returns 0 so a parser can write `return RejectReply(r)`.
    r.job.StopFlag = 1;
    r.job.LastError = kBadReply;
    return 0;
}

// Bytes a reply needs for `words` parameter words and its checksum.
constexpr int BytesFor(int words) {
    // Example: 3 words need 9 + 6 = 15 bytes; the status word alone needs 11.
    return 9 + 2 * words;
}

template <int Channel> int ParseSampleBlock(const Reply &r) {
    // Word 2 announces the sample count: 100 needs BytesFor(103) = 215 bytes. The first test runs
    // first, so word 2 is read only when present.
    if (r.length < BytesFor(3) || r.length < BytesFor(3 + MessageWord(r.message, 2)))
        return RejectReply(r);
    return r.handlers.OnSampleBlock(Channel, r.message, r.length);
}

int ParseIdentity(const Reply &r) {
    // The bytes between the 9-byte offset and the 2 checksum bytes: length 100 gives 89, capped to
    // 80; length 50 gives 39.
    int identity = r.length - 2 - kIdentityOffset;
    identity = identity < kIdentityBytes ? identity : kIdentityBytes;
    r.handlers.OnIdentity(r.message + kIdentityOffset, identity);
    return 1;
}

int ParseCalibrationPage(const Reply &r) {
    if (r.length < BytesFor(3))
        return RejectReply(r);
    const int page = MessageWord(r.message, 2);
    // The handler sees every page; only page 7's result becomes Connected and the return value,
    // other pages give 1.
    const int result = r.handlers.OnCalibrationPage(r.message, r.length);
    if (page != 7)
        return 1;
    r.job.Connected = result;
    return result;
}

int ParseLaserInput(const Reply &r) {
    if (r.length < BytesFor(2))
        return RejectReply(r);
    // BytesFor(2) = 13 bytes guarantee that byte 10 exists.
    r.job.TlsOn = r.message[10];
    return 1;
}

int ParseLogBlock(const Reply &r) {
    if (r.length < BytesFor(2))
        return RejectReply(r);
    // Word 1 counts the logged values: 3 values need BytesFor(5) = 19 bytes.
    const int count = MessageWord(r.message, 1);
    if (r.length < BytesFor(2 + count))
        return RejectReply(r);
    // Stored before the zero test, so an empty log still stores a count of 0.
    r.handlers.StoreLogCount(count);
    if (count == 0)
        return 1;
    const int result = r.handlers.OnLogBlock(r.message, r.length);
    // The handler's result goes to both fields, but the parse itself reports 1 whatever it was.
    r.job.LogResult = result;
    r.job.ScanStatus = result;
    return 1;
}

void ReportTriggerError(const Reply &r, uint16_t status) {
    // Only statuses 4 and 5 raise a box; any other status just sets kModuleError.
    if (status == 4) {
        r.reporter.Error(kTriggerTimeoutText);
        r.job.LastError = kTriggerTimeout;
    } else if (status == 5) {
        r.reporter.Error(kSweepClockTimeoutText);
        r.job.LastError = kSweepClockTimeout;
    } else {
        r.job.LastError = kModuleError;
    }
}

struct ReplyEntry {
    std::string_view word;
    int (*parse)(const Reply &); // status 0; nullptr: the word is no reply then
    // A non-zero status stops the job in any case; this says more when the word can.
    void (*onErrorStatus)(const Reply &, uint16_t status);
};

constexpr ReplyEntry kReplyTable[] = {
    {"SIGN", ParseSampleBlock<kChannelSign>, nullptr},
    {"REFC", ParseSampleBlock<kChannelRefc>, nullptr},
    {"RULE", ParseSampleBlock<kChannelRule>, nullptr},
    {"TIAS", ParseSampleBlock<kChannelTias>, nullptr},
    {"SNFV", ParseIdentity, nullptr},
    {"CTAB", ParseCalibrationPage, nullptr},
    {"CKIN", ParseLaserInput, nullptr},
    {"DLOG", ParseLogBlock, nullptr},
    {"TRIG", nullptr, ReportTriggerError}, // the module's report, never an answer
};

const ReplyEntry *FindReply(const uint8_t *message) {
    // Bytes 1..4 hold the word; ParseMessage has already ensured at least 11 bytes, so the view
    // stays inside the message.
    const std::string_view word(reinterpret_cast<const char *>(message + 1), 4);
    for (const ReplyEntry &entry : kReplyTable) {
        if (entry.word == word)
            return &entry;
    }
    return nullptr;
}

} // namespace

int ParseMessage(JobState &job, ReplyHandlers &handlers, Reporter &reporter, const uint8_t *message,
                 int length) {
    const Reply reply{job, handlers, reporter, message, length};
    if (length < BytesFor(1))
        return RejectReply(reply); // no status word, no checksum
    const uint16_t status = MessageWord(message, 0);
    const ReplyEntry *entry = FindReply(message);

    // A non-zero status ends the job before the checksum is checked; only an entry with
    // onErrorStatus sets LastError, other words leave it unchanged.
    if (status != 0) {
        job.StopFlag = 1;
        if (entry != nullptr && entry->onErrorStatus != nullptr)
            entry->onErrorStatus(reply, status);
        return 0;
    }

    // The last two bytes, high byte first.
    const uint16_t checksum = static_cast<uint16_t>(message[length - 2] << 8 | message[length - 1]);
    if (FrameChecksum(message, length) != checksum)
        return RejectReply(reply);

    // A "TRIG" with status 0 also lands here, since its parse is nullptr.
    if (entry == nullptr || entry->parse == nullptr) {
        job.LastError = kBadReply; // a word we do not know: the job may go on
        return 0;
    }
    return entry->parse(reply);
}

int ParseLocked(ProtocolSlot &slot, const uint8_t *message, int length) {
    // Declared before the lock, so its destructor runs after the mutex is unlocked; swapping the
    // two lines would run it under the lock.
    const HeldBoxes boxesAfterTheLock;
    std::lock_guard lock(slot.parseMutex);
    return ParseMessage(slot.job, slot.handlers, slot.reporter, message, length);
}

int ParseReply(ProtocolSlot &slot) {
    // Zero-filled local copy; a length of 0 from CopyMessage fails ParseMessage's length test.
    std::array<uint8_t, kMaxMessageBytes> message{};
    const int length = slot.link.CopyMessage(message.data(), kMaxMessageBytes);
    return ParseLocked(slot, message.data(), length);
}

} // namespace lumavo
