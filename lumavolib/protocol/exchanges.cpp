#include "protocol/exchanges.h"

#include "protocol/frame.h"
#include "protocol/reply_parser.h"
#include "protocol/send.h"

namespace lumavo {

namespace {

// The library's own commands: the reader only stores the reply; its answer is parsed here.
// 1 with the answer parsed (result in parsed), else the exchange's failure code.
int OwnExchange(ProtocolSlot &slot, const CommandFrame &frame, const char *word, bool errorReports,
                ReplyCopy &reply) {
    slot.link.CallbackEnabled = 0;
    return ExchangeFrame(slot, frame.data(), frame.length, word, errorReports, reply);
}

int ParseCopy(ProtocolSlot &slot, const ReplyCopy &reply) {
    return ParseLocked(slot, reply.data(), reply.length);
}

} // namespace

void CkinExchange(ProtocolSlot &slot) {
    // A reply that is not an answer must not leave an earlier answer standing.
    slot.job.TlsOn = 0;
    ReplyCopy reply;
    if (OwnExchange(slot, BuildSimpleCommand("CKIN"), "CKIN", true, reply) != 1)
        return;
    const int parsed = ParseCopy(slot, reply);
    // A "TRIG" report is the module's answer too: the laser input is then not seen.
    if (parsed == 1 || MessageIs(reply.data(), reply.length, "TRIG"))
        slot.job.CommandAck = kOk;
}

void SnfvExchange(ProtocolSlot &slot) {
    ReplyCopy reply;
    if (OwnExchange(slot, BuildSimpleCommand("SNFV"), "SNFV", false, reply) != 1)
        return;
    if (ParseCopy(slot, reply) == 1)
        slot.job.CommandAck = kOk;
}

void SendSoff(ProtocolSlot &slot) {
    ReplyCopy reply;
    OwnExchange(slot, BuildSimpleCommand("SOFF"), "SOFF", false, reply);
}

int DlogExchange(ProtocolSlot &slot) {
    slot.job.LogResult = 0;
    const ScanSettings &s = slot.settings;
    const CommandFrame frame =
        BuildDlogFrame(s.LogCodeA.load(), s.LogCodeB.load(), s.LogPoints.load(), s.Channel.load());
    ReplyCopy reply;
    const int answered = OwnExchange(slot, frame, "DLOG", true, reply);
    if (answered != 1)
        return answered == kBadReply ? kBadReply : kNoReply;
    // A reply without values is no reading: nothing may stand for one.
    const bool values = MessageIs(reply.data(), reply.length, "DLOG") && reply.length >= 11 &&
                        MessageWord(reply.data(), 1) > 0;
    const int parsed = ParseCopy(slot, reply);
    if (!values || parsed != 1 || slot.job.LogResult.load() != 1)
        return kBadReply;
    slot.link.CallbackEnabled = 1;
    return 1;
}

int ConnectModule(ProtocolSlot &slot) {
    // Only a whole table of this connection connects; until then the slot is not connected.
    slot.job.Connected = 0;
    slot.job.FclkLoaded = 0;
    unsigned pagesStored = 0;
    for (int page = 0; page < 8; ++page) {
        ReplyCopy reply;
        if (OwnExchange(slot, BuildCtabFrame(page), "CTAB", false, reply) != 1)
            return 0;
        if (reply.length < 13)
            return 0;
        const int served = MessageWord(reply.data(), 2);
        // Page 7 completes the table: all of 0..6 must have come in this connection.
        if (served > 7 || (served == 7 && pagesStored != 0x7Fu))
            return 0;
        if (ParseCopy(slot, reply) == 0)
            return 0;
        pagesStored |= 1u << served;
    }
    if (pagesStored != 0xFFu)
        return 0;
    ReplyCopy reply;
    OwnExchange(slot, BuildSimpleCommand("SSON"), "SSON", false, reply);
    return slot.job.Connected.load();
}

} // namespace lumavo
