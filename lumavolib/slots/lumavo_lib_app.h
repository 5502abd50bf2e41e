// The library object: the ten modules, the slot table that maps handles to them, and
// what the library keeps once for all (switches, reporter, port settings). One static
// instance lives from load to unload; its teardown stops and joins every reader and
// worker before the modules go.
#pragma once

#include "base/library_settings.h"
#include "base/result_codes.h"
#include "link/serial_link.h"
#include "scan/module.h"
#include "slots/dialogs.h"
#include "slots/slot_table.h"

#include <memory>

namespace lumavo {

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
    // The module of a valid handle, else nullptr (with SlotOfHandle's box).
    Module *ModuleOfHandle(int handle);
    Module &ModuleAt(int slot) { return *modules_[slot]; }
    // Stops the slot's job, says SOFF, closes the link, frees the slot.
    void ReleaseSlot(int handle);
    // The handle of a newly opened slot, or -1.
    int InitializePort(int portIndex);

    bool MessagesOn() const { return Reporting.MessagesOn(); }
    // The "Lumavo Error" box of a failing export, when messages are on.
    void ReportFailure(const char *text);

    // Before the modules, which refer to both.
    LibrarySettings Globals;
    HostReporter Reporting{Globals};
    SlotTable Slots;
    LineSettings PortSettings;
    char LibVersion[10] = {};

private:
    void ReleaseSlotAt(int slot);
    std::unique_ptr<Module> modules_[kSlotCount];
};

CLumavoLibApp &TheApp();

// The reply parser as every link's OnMessage: runs on the link's reader thread.
void ParseSlotReply(int slot);

} // namespace lumavo
