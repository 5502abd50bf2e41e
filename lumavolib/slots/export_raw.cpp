/*
 * Raw frame exports that skip the scan layer. Tx hands the caller's bytes to SendCommand on the
 * slot's protocol. Rx copies the stored reply out. Is_RxData_Ready reads the link's flag.
 */
#include "link/frame_limits.h"
#include "lumavo.h"
#include "protocol/send.h"
#include "slots/export_guard.h"

using lumavo::CLumavoLibApp;

LUMAVO_API int KVR_Lumavo::Lumavo_TxData(int handle, unsigned char *frame, int length,
                                         int waitReply) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return lumavo::kInvalidHandle;
        lumavo::ProtocolSlot &p = app.ModuleAt(slot).protocol;
        return lumavo::SendCommand(p, frame, length, waitReply);
    });
}

LUMAVO_API int KVR_Lumavo::Lumavo_RxData(int handle, char *message, int *length) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return lumavo::kInvalidHandle;
        auto *out = reinterpret_cast<uint8_t *>(message);
        // With a buffer, CopyMessage copies at most kMaxMessageBytes, so message must hold that
        // many. Without one, only the stored length is read.
        const int stored = out != nullptr
                               ? app.ModuleAt(slot).link.CopyMessage(out, lumavo::kMaxMessageBytes)
                               : app.ModuleAt(slot).link.MessageLength.load();
        if (length != nullptr)
            *length = stored;
        return lumavo::kOk;
    });
}

LUMAVO_API int KVR_Lumavo::Lumavo_Is_RxData_Ready(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        const int slot = app.SlotOfHandle(handle);
        if (slot < 0)
            return lumavo::kInvalidHandle;
        // The flag is only loaded, never cleared here, so repeated calls give the same answer
        // until the link changes it.
        return static_cast<int>(app.ModuleAt(slot).link.MessageReady.load());
    });
}
