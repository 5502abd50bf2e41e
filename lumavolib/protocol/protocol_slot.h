// The parts of one module the protocol reads and writes (the module hands them down).
#pragma once

#include "base/job_state.h"
#include "base/reporter.h"
#include "base/scan_settings.h"
#include "link/serial_link.h"
#include "protocol/reply_handlers.h"

#include <mutex>

namespace lumavo {

struct ProtocolSlot {
    int index;
    JobState &job;
    CSerialLink &link;
    ScanSettings &settings;
    ReplyHandlers &handlers;
    // One parse at a time per slot: the reader (callback on) and the caller's thread may
    // both parse after a DLOG exchange.
    std::mutex &parseMutex;
    Reporter &reporter;
};

} // namespace lumavo
