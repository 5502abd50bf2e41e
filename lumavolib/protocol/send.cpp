/*
 * Sends frames on a slot's link and waits for the reader thread to store an answer. SendCommand
 * and SendScanRequest wait on the link's MessageReady signal and judge the stored MessageStatus.
 * WriteFrame yields a write serial that ExchangeFrame passes to AwaitReply, which takes the first
 * message begun after that write. Each path sets OwnerSlot before writing.
 */
#include "protocol/send.h"

#include <cstring>

namespace lumavo {

namespace {

using Clock = std::chrono::steady_clock;

// The worker looks at StopFlag this often while it waits.
constexpr std::chrono::milliseconds kStopCheckInterval{1};

} // namespace

int SendCommand(ProtocolSlot &slot, const uint8_t *frame, int length, int waitReply) {
    CSerialLink &link = slot.link;
    // Cleared first, so only a message stored after this point ends the wait.
    link.MessageReady = 0;
    if (!link.IsOpen())
        return kNotConnected;
    // Set before writing, so a reply stored at once reaches this slot's parser.
    link.OwnerSlot = slot.index;
    if (link.Write(frame, length) != 1)
        return kWriteFailed;
    if (waitReply == 0)
        return 1;
    const auto deadline = Clock::now() + kCommandReplyBudget;
    // Abort never fires and the slice is the whole budget, so this is one uninterrupted wait.
    const bool ready = link.WaitForMessage(
        deadline, [] { return false; }, kCommandReplyBudget);
    if (!ready)
        return link.HungUp() ? kNotConnected
                             : kNoReply; // a hung-up link is as closed as one never opened
    return link.MessageStatus.load() == kNoReply ? kNoReply : kOk;
}

int SendScanRequest(ProtocolSlot &slot, const uint8_t *frame, int length) {
    CSerialLink &link = slot.link;
    if (!link.IsOpen())
        return 0;
    link.MessageReady = 0;
    int factor = slot.settings.TimeoutFactor.load();
    // Example: a factor of 80 is clamped to 50 and stored back; each pass is then 25 s × 50 = 1250
    // s.
    if (factor > kMaxTimeoutFactor) {
        factor = kMaxTimeoutFactor;
        slot.settings.TimeoutFactor = factor;
    }
    const auto pass = kScanPassPerFactor * (factor <= 1 ? 1 : factor);
    link.OwnerSlot = slot.index;
    if (link.Write(frame, length) != 1)
        return 0;
    std::atomic<int32_t> &stop = slot.job.StopFlag;
    // Each pass gets 1 ms extra: with a factor of 0 or 1 the deadline is 30 × 25001 ms = 750.03 s
    // away.
    const auto deadline = Clock::now() + kScanPasses * (pass + std::chrono::milliseconds(1));
    const bool ready = link.WaitForMessage(
        deadline, [&stop] { return stop.load() != 0; }, kStopCheckInterval);
    if (!ready)
        return 0;
    return link.MessageStatus.load() == kNoReply ? 0 : 1;
}

bool MessageIs(const uint8_t *message, int length, const char *word) {
    // length >= 5 ensures bytes 1..4 exist; word must supply four bytes.
    return length >= 5 && std::memcmp(message + 1, word, 4) == 0;
}

int WriteFrame(ProtocolSlot &slot, const uint8_t *frame, int length, uint32_t &serial) {
    CSerialLink &link = slot.link;
    if (!link.IsOpen())
        return kNotConnected;
    link.OwnerSlot = slot.index;
    return link.Write(frame, length, &serial) == 1 ? kOk : kWriteFailed;
}

int ExchangeFrame(ProtocolSlot &slot, const uint8_t *frame, int length, const char *word,
                  bool errorReports, ReplyCopy &reply) {
    uint32_t serial = 0;
    const int written = WriteFrame(slot, frame, length, serial);
    if (written != 1)
        return written;
    const auto deadline = Clock::now() + kCommandReplyBudget;
    // Kept across iterations, so each retry resumes after the DLOG message it skipped.
    uint32_t looked = 0;
    AwaitOutcome outcome;
    do {
        outcome = AwaitReply(
            slot.link, serial, word, errorReports, deadline, [] { return false; },
            kCommandReplyBudget, reply, looked);
        // Logged values may still come after a logging exchange: they answer nothing here.
    } while (outcome == AwaitOutcome::Foreign && MessageIs(reply.data(), reply.length, "DLOG"));
    if (outcome == AwaitOutcome::Foreign)
        return kBadReply;
    // Incomplete and NoReply both give kNoReply.
    return outcome == AwaitOutcome::Reply ? kOk : kNoReply;
}

} // namespace lumavo
