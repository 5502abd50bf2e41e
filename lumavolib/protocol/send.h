// Writing a frame to a slot's link and waiting for the reply the reader stores next.
#pragma once

#include "base/result_codes.h"
#include "protocol/protocol_slot.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace lumavo {

// The library's own commands wait three passes of 40 × 100 ms with 100 ms between them.
constexpr std::chrono::milliseconds kCommandReplyBudget{3 * 4000 + 2 * 100};
// The scan worker waits up to 30 passes of 25 s per unit of TimeoutFactor (at most 50).
constexpr int kMaxTimeoutFactor = 50;
constexpr int kScanPasses = 30;
constexpr std::chrono::milliseconds kScanPassPerFactor{50 * 500};

// 1 sent (and answered when waitReply is set), -5 link not open (or it hung up while
// waiting), -7 write failed, -6 no complete reply within kCommandReplyBudget. The reply
// is acted on as soon as the reader stores it.
int SendCommand(ProtocolSlot &slot, const uint8_t *frame, int length, int waitReply);

// 1 when a complete reply was stored; 0 when the link is closed or hangs up, the write
// failed, the reply was incomplete or did not come in time, or StopFlag was set (noticed
// within about 1 ms). Clamps and stores back the slot's TimeoutFactor.
int SendScanRequest(ProtocolSlot &slot, const uint8_t *frame, int length);

} // namespace lumavo

namespace lumavo {

// A reply as the library takes it: a copy of the stored message.
struct ReplyCopy {
    std::array<uint8_t, kMaxMessageBytes> bytes{};
    int length = 0;
    const uint8_t *data() const { return bytes.data(); }
};

enum class AwaitOutcome {
    Reply,      // the answer, copied
    Foreign,    // the first message after the write carries another word: a wrong answer
    NoReply,    // nothing by the deadline
    Incomplete, // the answer's body stopped coming
    Stopped,    // abort() said so
};

// The module answers each command with one reply, so the answer to a write is the first
// message that began after it; it must carry the command's word ("TRIG" error reports
// also count when errorReports is set), else it is Foreign. Messages that began before
// the write are dropped unparsed. Waits until the answer is stored, the deadline passes,
// or abort() says so (checked every slice). looked: the last message looked at (0 at
// first); a later call with it goes on after that message.
template <class Abort>
AwaitOutcome AwaitReply(CSerialLink &link, uint32_t writeSerial, const char *word,
                        bool errorReports, std::chrono::steady_clock::time_point deadline,
                        Abort abort, std::chrono::milliseconds slice, ReplyCopy &reply,
                        uint32_t &looked);

// Writes a frame and gives its write number in serial. 1, -5 link not open, -7 failed.
int WriteFrame(ProtocolSlot &slot, const uint8_t *frame, int length, uint32_t &serial);

// The library's own commands: writes the frame, waits up to kCommandReplyBudget for its
// answer (the command's word, or a "TRIG" report when errorReports is set). 1 with the
// reply copied, -5, -7, -6 when no complete answer came, -11 for another word's reply.
int ExchangeFrame(ProtocolSlot &slot, const uint8_t *frame, int length, const char *word,
                  bool errorReports, ReplyCopy &reply);

// The four letters of a message are word's.
bool MessageIs(const uint8_t *message, int length, const char *word);

template <class Abort>
AwaitOutcome AwaitReply(CSerialLink &link, uint32_t writeSerial, const char *word,
                        bool errorReports, std::chrono::steady_clock::time_point deadline,
                        Abort abort, std::chrono::milliseconds slice, ReplyCopy &reply,
                        uint32_t &looked) {
    for (;;) {
        // Cleared before looking, so a message stored after the look ends the wait below.
        link.MessageReady = 0;
        CSerialLink::MessageStamp stamp;
        reply.length = link.CopyMessage(reply.bytes.data(), kMaxMessageBytes, stamp);
        if (stamp.serial != 0 && stamp.serial != looked) {
            looked = stamp.serial;
            const bool ours = MessageIs(reply.data(), reply.length, word) ||
                              (errorReports && MessageIs(reply.data(), reply.length, "TRIG"));
            if (stamp.afterWrite < writeSerial)
                continue;
            link.MessageReady = 1; // as ever, the stored reply stays ready for the raw reader
            if (!ours)
                return AwaitOutcome::Foreign;
            return stamp.complete ? AwaitOutcome::Reply : AwaitOutcome::Incomplete;
        }
        if (abort())
            return AwaitOutcome::Stopped;
        if (!link.WaitForMessage(deadline, abort, slice))
            return abort() ? AwaitOutcome::Stopped : AwaitOutcome::NoReply;
    }
}

} // namespace lumavo
