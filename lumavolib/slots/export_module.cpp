/*
 * Connection-level exports for one module. Each maps the handle to its slot, runs one protocol
 * exchange on that slot and turns the outcome into a result code. Get_Info and Is_TLS_On first set
 * the job's CommandAck to kFailed. If the exchange never acknowledges, that preset failure stays
 * and is returned. An exception in any of them yields kInvalidHandle.
 */
#include "lumavo.h"
#include "protocol/exchanges.h"
#include "protocol/info_block.h"
#include "slots/export_guard.h"

#include <cstring>

using lumavo::CLumavoLibApp;

extern "C" LUMAVO_API int Lumavo_Initialize_Connection(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return lumavo::kInvalidHandle;
        lumavo::ProtocolSlot &p = app.ModuleAt(slot).protocol;
        // ConnectModule reports success with a nonzero return; zero falls through to the failure
        // box and kFailed.
        if (lumavo::ConnectModule(p) != 0)
            return lumavo::kOk;
        app.ReportFailure("Failed to connect to Lumavo.");
        return lumavo::kFailed;
    });
}

extern "C" LUMAVO_API int Lumavo_Get_Info(int handle, unsigned char *info) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return lumavo::kInvalidHandle;
        // Unlike Is_TLS_On, this refuses before any exchange unless the job is marked connected.
        if (app.ModuleAt(slot).job.Connected.load() != 1)
            return lumavo::kNotConnected;
        app.ModuleAt(slot).job.CommandAck = lumavo::kFailed;
        lumavo::ProtocolSlot &p = app.ModuleAt(slot).protocol;
        lumavo::SnfvExchange(p);
        if (app.ModuleAt(slot).job.CommandAck.load() == lumavo::kFailed)
            return lumavo::kFailed;
        // A null buffer still runs the exchange and returns kOk; only the copy is skipped. A
        // non-null buffer must hold kInfoBytesHandedOut bytes.
        if (info != nullptr)
            std::memcpy(info, app.ModuleAt(slot).doc.InfoBlock, lumavo::kInfoBytesHandedOut);
        return lumavo::kOk;
    });
}

LUMAVO_API int KVR_Lumavo::Lumavo_Is_TLS_On(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return lumavo::kInvalidHandle;
        app.ModuleAt(slot).job.CommandAck = lumavo::kFailed;
        lumavo::ProtocolSlot &p = app.ModuleAt(slot).protocol;
        lumavo::CkinExchange(p);
        if (app.ModuleAt(slot).job.CommandAck.load() == lumavo::kFailed)
            return lumavo::kFailed;
        // TLS being off is not a failed exchange: it gets its own code, kNoLight, plus a box when
        // messages are on.
        if (app.ModuleAt(slot).job.TlsOn.load() == 0) {
            app.ReportFailure("Lumavo TLS is OFF");
            return lumavo::kNoLight;
        }
        return lumavo::kOk;
    });
}
