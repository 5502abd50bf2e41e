// The library object: everything the library knows, for ten slots, in fixed storage.
// One static instance lives from load to unload; its teardown stops and joins every
// reader and worker before the storage goes.
#pragma once

#include "base/library_settings.h"
#include "base/result_codes.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "link/serial_link.h"
#include "protocol/owed_answer.h"
#include "protocol/protocol_slot.h"
#include "slots/dialogs.h"
#include "slots/slot_reply_handlers.h"
#include "slots/slot_table.h"
#include "slots/slot_worker.h"

#include <mutex>

namespace lumavo {

// Everything of one slot, for the code that works on a slot (exports, scan control).
struct Slot {
    int index;
    JobState &job;
    CSerialLink &link;
    RUVizeDoc &doc;
    RUVize_Data &data;
    ScanSettings &settings;
    SlotWorker &worker;
    ProtocolSlot protocol;
    OwedAnswer &owed;
    Reporter &reporter;
};

class CLumavoLibApp {
public:
    CLumavoLibApp();
    ~CLumavoLibApp();
    CLumavoLibApp(const CLumavoLibApp &) = delete;
    CLumavoLibApp &operator=(const CLumavoLibApp &) = delete;

    // What runs at load: version, messages off, clock compensation on, ResetSlots.
    void InitInstance();
    // Forgets every slot (links and workers are left as they are).
    void ResetSlots();
    // The slot of a valid handle, else -1. A handle of a free slot shows
    // "Invailid Lumavo Handle." when messages are on; one outside 1001..1010 never does.
    int SlotOfHandle(int handle);
    // Stops the slot's job, says SOFF, closes the link, frees the slot.
    void ReleaseSlot(int handle);
    // The handle of a newly opened slot, or -1.
    int InitializePort(int portIndex);

    Slot SlotAt(int slot);
    ProtocolSlot ProtocolAt(int slot);
    bool MessagesOn() const { return Reporting.MessagesOn(); }
    // The "Lumavo Error" box of a failing export, when messages are on.
    void ReportFailure(const char *text);

    // Destroyed in reverse: links first, then data sets, then calibration records.
    RUVizeDoc Docs[kSlotCount];
    RUVize_Data Data[kSlotCount];
    CSerialLink Links[kSlotCount];
    ScanSettings Settings[kSlotCount];
    SlotTable Slots;
    LibrarySettings Globals;
    HostReporter Reporting{Globals};
    LineSettings PortSettings;
    char LibVersion[10] = {};
    SlotWorker Workers[kSlotCount];
    // Held while a job starts (and while a logging job runs): one job per slot at a time.
    std::mutex JobStart[kSlotCount];
    OwedAnswer Owed[kSlotCount];

private:
    void ReleaseSlotAt(int slot);
    SlotReplyHandlers handlers_[kSlotCount];
    std::mutex parseMutex_[kSlotCount];
};

CLumavoLibApp &TheApp();

// The reply parser as every link's OnMessage: runs on the link's reader thread.
void ParseSlotReply(int slot);

} // namespace lumavo
