#include "protocol/exchanges.h"

#include "protocol/frame.h"
#include "protocol/reply_parser.h"
#include "protocol/send.h"

namespace lumavo {

namespace {

// The library's own commands: the reader only stores the reply; we parse it here.
int SendOwnCommand(ProtocolSlot &slot, const CommandFrame &frame) {
    slot.link.CallbackEnabled = 0;
    return SendCommand(slot, frame.data(), frame.length, 1);
}

void AcknowledgedExchange(ProtocolSlot &slot, const char *word) {
    if (SendOwnCommand(slot, BuildSimpleCommand(word)) != 1)
        return;
    ParseReply(slot);
    slot.table.CommandAck[slot.index] = 1;
}

} // namespace

void CkinExchange(ProtocolSlot &slot) {
    AcknowledgedExchange(slot, "CKIN");
}

void SnfvExchange(ProtocolSlot &slot) {
    AcknowledgedExchange(slot, "SNFV");
}

void SendSoff(ProtocolSlot &slot) {
    SendOwnCommand(slot, BuildSimpleCommand("SOFF"));
}

int DlogExchange(ProtocolSlot &slot) {
    slot.table.LogResult[slot.index] = 0;
    const ScanSettings &s = slot.settings;
    const CommandFrame frame =
        BuildDlogFrame(s.LogCodeA.load(), s.LogCodeB.load(), s.LogPoints.load(), s.Channel.load());
    if (SendOwnCommand(slot, frame) != 1)
        return 0;
    slot.link.CallbackEnabled = 1;
    return ParseReply(slot);
}

int ConnectModule(ProtocolSlot &slot) {
    slot.table.FclkLoaded[slot.index] = 0;
    for (int page = 0; page < 8; ++page) {
        if (SendOwnCommand(slot, BuildCtabFrame(page)) != 1)
            return 0;
        if (ParseReply(slot) == 0)
            return 0;
    }
    SendOwnCommand(slot, BuildSimpleCommand("SSON"));
    return slot.table.Connected[slot.index].load();
}

} // namespace lumavo
