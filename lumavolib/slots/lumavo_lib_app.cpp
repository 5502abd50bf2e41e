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
        ProtocolSlot p = theApp.ProtocolAt(slot);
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
    for (int s = 0; s < kSlotCount; ++s) {
        Docs[s].Bind(s, Settings[s], Slots.Job[s], Reporting);
        Data[s].Bind(s, Docs[s], Settings[s], Slots.Job[s], Globals, Reporting);
        handlers_[s].Bind(Docs[s], Data[s]);
    }
    InitInstance();
}

CLumavoLibApp::~CLumavoLibApp() {
    // Workers first (they write through the links and into the data sets), then the
    // readers (they parse into the data sets), while all storage still stands.
    for (int s = 0; s < kSlotCount; ++s)
        Slots.Job[s].StopFlag = 1;
    for (auto &worker : Workers)
        worker.Join();
    for (auto &link : Links)
        link.Close();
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
        Slots.Job[s].JobKind = kNoJob;
        Slots.Job[s].StopFlag = 1;
        Slots.Job[s].TlsOn = 0;
        Slots.Job[s].Connected = 0;
        Slots.Job[s].FclkLoaded = 0;
        Slots.Job[s].ScanStatus = 0;
        Slots.Handle[s] = -1;
        Slots.PortIndex[s] = -1;
        Slots.Job[s].WorkerId = 0;
        Links[s].OnMessage = &ParseSlotReply;
    }
}

Slot CLumavoLibApp::SlotAt(int slot) {
    return Slot{slot,           Slots.Job[slot], Links[slot],      Docs[slot], Data[slot],
                Settings[slot], Workers[slot],   ProtocolAt(slot), Owed[slot], Reporting};
}

ProtocolSlot CLumavoLibApp::ProtocolAt(int slot) {
    return ProtocolSlot{slot,           Slots.Job[slot], Links[slot],
                        Settings[slot], handlers_[slot], parseMutex_[slot],
                        Reporting};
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

void CLumavoLibApp::ReleaseSlot(int handle) {
    for (int s = 0; s < kSlotCount; ++s) {
        if (Slots.Handle[s].load() == handle) {
            ReleaseSlotAt(s);
            return;
        }
    }
}

void CLumavoLibApp::ReleaseSlotAt(int s) {
    Slot slot = SlotAt(s);
    StopWorker(slot);
    ProtocolSlot p = ProtocolAt(s);
    if (Links[s].InCallback()) {
        // The reader sits in a box (perhaps on this very thread): it cannot store a reply,
        // so waiting 12 s for one would only hold the release up.
        Links[s].CallbackEnabled = 0;
        const CommandFrame soff = BuildSimpleCommand("SOFF");
        SendCommand(p, soff.data(), soff.length, 0);
    } else {
        SendSoff(p);
    }
    Links[s].Close();
    Slots.Job[s].TlsOn = 0;
    Slots.Job[s].Connected = 0;
    Slots.Job[s].ScanStatus = 0;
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
    CSerialLink &link = Links[slot];
    if (link.IsOpen() && link.PortIndex.load() != portIndex)
        link.Close();
    for (int s = 0; s < kSlotCount; ++s) {
        if (s != slot && Slots.Handle[s].load() == -1 && Links[s].IsOpen() &&
            Links[s].PortIndex.load() == portIndex)
            Links[s].Close();
    }
    link.PortIndex = portIndex;
    link.Settings = PortSettings;
    bool opened = link.IsOpen() || link.Open() == 1;
    if (opened) {
        ProtocolSlot p = ProtocolAt(slot);
        SendSoff(p);
        return handle;
    }
    ReleaseSlotAt(slot);
    ReportFailure("Failed to Initialize Lumavo Port.");
    return kInvalidHandle;
}

} // namespace lumavo
