#include "lumavo.h"
#include "protocol/exchanges.h"
#include "protocol/info_block.h"
#include "slots/export_guard.h"

#include <cstring>

using lumavo::CLumavoLibApp;

extern "C" LUMAVO_API int Lumavo_Initialize_Connection(int handle) {
    return lumavo::GuardedExport(-1, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return -1;
        lumavo::ProtocolSlot p = app.ProtocolAt(slot);
        if (lumavo::ConnectModule(p) != 0)
            return 1;
        app.ReportFailure("Failed to connect to Lumavo.");
        return -4;
    });
}

extern "C" LUMAVO_API int Lumavo_Get_Info(int handle, unsigned char *info) {
    return lumavo::GuardedExport(-1, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return -1;
        if (app.Slots.Connected[slot].load() != 1)
            return -5;
        app.Slots.CommandAck[slot] = -4;
        lumavo::ProtocolSlot p = app.ProtocolAt(slot);
        lumavo::SnfvExchange(p);
        if (app.Slots.CommandAck[slot].load() == -4)
            return -4;
        if (info != nullptr)
            std::memcpy(info, app.Docs[slot].InfoBlock, lumavo::kInfoBytesHandedOut);
        return 1;
    });
}

LUMAVO_API int KVR_Lumavo::Lumavo_Is_TLS_On(int handle) {
    return lumavo::GuardedExport(-1, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return -1;
        app.Slots.CommandAck[slot] = -4;
        lumavo::ProtocolSlot p = app.ProtocolAt(slot);
        lumavo::CkinExchange(p);
        if (app.Slots.CommandAck[slot].load() == -4)
            return -4;
        if (app.Slots.TlsOn[slot].load() == 0) {
            app.ReportFailure("Lumavo TLS is OFF");
            return -8;
        }
        return 1;
    });
}
