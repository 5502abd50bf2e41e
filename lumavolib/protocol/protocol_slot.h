// The parts of one slot the protocol reads and writes.
#pragma once

#include "link/serial_link.h"
#include "protocol/reply_handlers.h"
#include "scan/scan_settings.h"
#include "slots/slot_table.h"

#include <mutex>

namespace lumavo {

struct ProtocolSlot {
    int index;
    SlotTable &table;
    CSerialLink &link;
    ScanSettings &settings;
    ReplyHandlers &handlers;
    // One parse at a time per slot: the reader (callback on) and the caller's thread may
    // both parse after a DLOG exchange.
    std::mutex &parseMutex;
};

} // namespace lumavo
