// The library's exchanges with a module: identity, laser input, logging, connection.
#pragma once

#include "protocol/protocol_slot.h"

namespace lumavo {

// CKIN / SNFV: the caller sets CommandAck to -4 first; an answered exchange parses the
// reply and sets CommandAck to 1 whatever the parse gives.
void CkinExchange(ProtocolSlot &slot);
void SnfvExchange(ProtocolSlot &slot);

// One DLOG frame built from the slot's ScanSettings. 1 or 0 (the reply's parse). After
// an answer the link's callback is left on, so values the module keeps sending are
// parsed as they arrive.
int DlogExchange(ProtocolSlot &slot);

// Reads the eight calibration pages and, after page 7 was accepted, sends SSON. Gives
// the slot's Connected value; 0 when a page went unanswered or was refused.
int ConnectModule(ProtocolSlot &slot);

// SOFF, waiting for the reply (whose result nobody uses).
void SendSoff(ProtocolSlot &slot);

} // namespace lumavo
