// The library's exchanges with a module: identity, laser input, logging, connection.
#pragma once

#include "protocol/protocol_slot.h"

namespace lumavo {

// CKIN / SNFV: the caller sets CommandAck to -4 first; CommandAck becomes 1 only for an
// answer: a reply of the command's word with status 0 and a good checksum (for CKIN also
// a "TRIG" report, which leaves TlsOn 0). CKIN clears TlsOn first.
void CkinExchange(ProtocolSlot &slot);
void SnfvExchange(ProtocolSlot &slot);

// One DLOG frame built from the slot's ScanSettings. 1 when a "DLOG" reply with at least
// one value was taken; kNoReply, or kBadReply for a reply without values, of
// another word or refused by the parser. After a good answer the link's callback is left
// on, so values the module keeps sending are parsed as they arrive.
int DlogExchange(ProtocolSlot &slot);

// Reads the eight calibration pages and, after page 7 was accepted, sends SSON. Gives
// the slot's Connected value: 1 only when pages 0..7 all came in this connection (page 7
// last) and the table passed its CRC; 0 when a page went unanswered or was refused.
int ConnectModule(ProtocolSlot &slot);

// SOFF, waiting for the reply (whose result nobody uses).
void SendSoff(ProtocolSlot &slot);

} // namespace lumavo
