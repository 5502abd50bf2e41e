/*
 * Port lifetime exports. Opening a port gives a handle from 1001 up. Releasing says SOFF, closes
 * the link and frees the slot. Release-all walks every slot.
 */
#include "lumavo.h"
#include "slots/export_guard.h"

using lumavo::CLumavoLibApp;

extern "C" LUMAVO_API int Lumavo_Initialize_Port(int portIndex) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle,
                                 [&](CLumavoLibApp &app) { return app.InitializePort(portIndex); });
}

extern "C" LUMAVO_API int Lumavo_Release(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        if (app.SlotOfHandle(handle) < 0)
            return lumavo::kInvalidHandle;
        app.ReleaseSlot(handle);
        return lumavo::kOk;
    });
}

extern "C" LUMAVO_API void Lumavo_Release_All(void) {
    lumavo::GuardedExportVoid([](CLumavoLibApp &app) {
        for (int s = 0; s < lumavo::kSlotCount; ++s) {
            const int handle = app.Slots.Handle[s].load();
            // Free slots hold -1, so only slots that hold a handle are released.
            if (handle >= lumavo::kFirstHandle)
                app.ReleaseSlot(handle);
        }
    });
}
