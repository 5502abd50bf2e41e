// One analyzer module: everything the library knows and runs for it, in one object. The
// library object owns ten of them (one per slot) for the life of the library; a handle
// names one. The parts below scan/ are handed the records they need by reference.
//
// Threads: the caller's thread (exports), the link's reader (replies, parsed into the
// calibration record, the data set and the job state) and the module's worker (a scan)
// share it. Shared values are atomic or behind the part's own lock; see each part.
#pragma once

#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/reporter.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "link/serial_link.h"
#include "protocol/owed_answer.h"
#include "protocol/protocol_slot.h"
#include "scan/module_reply_handlers.h"
#include "scan/module_worker.h"

#include <mutex>

namespace lumavo {

class Module {
private:
    // First, so the protocol's view below can refer to them.
    ModuleReplyHandlers handlers_;
    // One parse at a time: the reader (callback on) and the caller's thread may both
    // parse after a logging exchange.
    std::mutex parseMutex_;

public:
    Module(int index, const LibrarySettings &library, Reporter &reporter);
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    const int index; // the slot, 0..9
    Reporter &reporter;
    RUVizeDoc doc;
    RUVize_Data data;
    ScanSettings settings;
    JobState job;
    OwedAnswer owed;
    // Held while a job starts (and while a logging job runs): one job at a time.
    std::mutex jobStart;
    ModuleWorker worker;
    // Declared last, so it is closed first: its reader parses into everything above.
    CSerialLink link;
    // What the protocol layer works on.
    ProtocolSlot protocol;
};

} // namespace lumavo
