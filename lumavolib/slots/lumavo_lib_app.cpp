#include "slots/lumavo_lib_app.h"

#include "protocol/exchanges.h"
#include "protocol/frame.h"
#include "protocol/reply_parser.h"
#include "protocol/send.h"
#include "scan/scan_worker.h"
#include "slots/dialogs.h"

#include <cstdint>
#include <cstring>

namespace lumavo {

namespace {

CLumavoLibApp theApp;

} // namespace

CLumavoLibApp &TheApp() {
    return theApp;
}

void ParseSlotReply(int slot) {
    if (slot < 0 || slot >= kSlotCount)
        return;
    try {
        // Only logged values (after a logging exchange) and the module's error reports are
        // expected unasked; any other frame nobody asked for changes nothing.
        ProtocolSlot &p = theApp.ModuleAt(slot).protocol;
        ReplyCopy reply;
        reply.length = p.link.CopyMessage(reply.bytes.data(), kMaxMessageBytes);
        if (!MessageIs(reply.data(), reply.length, "DLOG") &&
            !MessageIs(reply.data(), reply.length, "TRIG"))
            return;
        ParseLocked(p, reply.data(), reply.length);
    } catch (...) {
        // The reader thread must survive whatever a handler throws.
    }
}

CLumavoLibApp::CLumavoLibApp() {
    for (int s = 0; s < kSlotCount; ++s)
        modules_[s] = std::make_unique<Module>(s, Globals, Reporting);
    InitInstance();
}

CLumavoLibApp::~CLumavoLibApp() {
    // Every worker told first, so they all wind down together; each module then joins
    // its worker and closes its link while everything it refers to still stands.
    for (auto &module : modules_)
        module->job.StopFlag = 1;
    for (auto &module : modules_)
        module->worker.Join();
    for (auto &module : modules_)
        module->link.Close();
}

void CLumavoLibApp::InitInstance() {
    std::memcpy(LibVersion, "10.03.0C", 9);
    Globals.ShowMessages = 0;
    Globals.ClockCompensation = 1;
    ResetSlots();
}

void CLumavoLibApp::ResetSlots() {
    PortSettings = LineSettings{921600, 8, 0, 0, 0};
    for (int s = 0; s < kSlotCount; ++s) {
        JobState &job = modules_[s]->job;
        job.JobKind = kNoJob;
        job.StopFlag = 1;
        job.TlsOn = 0;
        job.Connected = 0;
        job.FclkLoaded = 0;
        job.ScanStatus = 0;
        Slots.Handle[s] = -1;
        Slots.PortIndex[s] = -1;
        job.WorkerId = 0;
        modules_[s]->link.OnMessage = &ParseSlotReply;
    }
}

void CLumavoLibApp::ReportFailure(const char *text) {
    Reporting.Fail(text);
}

int CLumavoLibApp::SlotOfHandle(int handle) {
    // Unsigned, so every handle below 1001 is out of range too (and nothing overflows).
    const uint32_t offset = static_cast<uint32_t>(handle) - static_cast<uint32_t>(kFirstHandle);
    if (offset >= static_cast<uint32_t>(kSlotCount))
        return -1;
    for (int s = 0; s < kSlotCount; ++s) {
        if (Slots.Handle[s].load() == handle)
            return s;
    }
    ReportFailure("Invailid Lumavo Handle.");
    return -1;
}

Module *CLumavoLibApp::ModuleOfHandle(int handle) {
    const int slot = SlotOfHandle(handle);
    return slot < 0 ? nullptr : modules_[slot].get();
}

void CLumavoLibApp::ReleaseSlot(int handle) {
    for (int s = 0; s < kSlotCount; ++s) {
        if (Slots.Handle[s].load() == handle) {
            ReleaseSlotAt(s);
            return;
        }
    }
}

void CLumavoLibApp::ReleaseSlotAt(int s) {
    Module &module = *modules_[s];
    StopWorker(module);
    ProtocolSlot &p = module.protocol;
    if (module.link.InCallback()) {
        // The reader sits in a box (perhaps on this very thread): it cannot store a reply,
        // so waiting 12 s for one would only hold the release up.
        module.link.CallbackEnabled = 0;
        const CommandFrame soff = BuildSimpleCommand("SOFF");
        SendCommand(p, soff.data(), soff.length, 0);
    } else {
        SendSoff(p);
    }
    module.link.Close();
    module.job.TlsOn = 0;
    module.job.Connected = 0;
    module.job.ScanStatus = 0;
    Slots.Handle[s] = -1;
}

int CLumavoLibApp::InitializePort(int portIndex) {
    if (portIndex < 0)
        return kInvalidHandle;
    for (int s = 0; s < kSlotCount; ++s) {
        const int h = Slots.Handle[s].load();
        if (Slots.PortIndex[s].load() == portIndex && h >= kFirstHandle &&
            h < kFirstHandle + kSlotCount)
            ReleaseSlotAt(s);
    }
    int slot = -1;
    for (int s = 0; s < kSlotCount && slot < 0; ++s) {
        if (Slots.Handle[s].load() == -1)
            slot = s;
    }
    if (slot < 0) {
        ReportFailure("Invailid serial port number, can't initialize Lumavo Port.");
        return kInvalidHandle;
    }
    const int handle = kFirstHandle + slot;
    Slots.Handle[slot] = handle;
    Slots.PortIndex[slot] = portIndex;

    // A link left open by Lumavo_Initialize_Lib is reused only for the port it is open
    // on; forgotten links open on other ports, or on this port in another slot, are
    // closed so that one port never has two readers and a handle never talks to the
    // wrong module.
    CSerialLink &link = modules_[slot]->link;
    if (link.IsOpen() && link.PortIndex.load() != portIndex)
        link.Close();
    for (int s = 0; s < kSlotCount; ++s) {
        CSerialLink &other = modules_[s]->link;
        if (s != slot && Slots.Handle[s].load() == -1 && other.IsOpen() &&
            other.PortIndex.load() == portIndex)
            other.Close();
    }
    link.PortIndex = portIndex;
    link.Settings = PortSettings;
    bool opened = link.IsOpen() || link.Open() == 1;
    if (opened) {
        SendSoff(modules_[slot]->protocol);
        return handle;
    }
    ReleaseSlotAt(slot);
    ReportFailure("Failed to Initialize Lumavo Port.");
    return kInvalidHandle;
}

} // namespace lumavo
