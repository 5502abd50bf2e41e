/*
 * C getters that copy a module's results into the caller's buffers, each run through GuardedExport
 * with kInvalidHandle. ReadySlot comes first in every getter, so data is copied only when the
 * handle names a slot whose last job ended with kOk; otherwise the getter returns that slot's
 * status or kInvalidHandle and touches no buffer.
 */
#include "lumavo.h"
#include "slots/export_guard.h"

using lumavo::CLumavoLibApp;

namespace {

// The slot of a handle whose last job ended well, or the value the getter returns:
// -1 for a bad handle, else the slot's ScanStatus (0 while a job runs).
int ReadySlot(CLumavoLibApp &app, int handle, int &result) {
    // A negative slot means the handle names no module.
    const int slot = app.SlotOfHandle(handle);
    if (slot < 0) {
        result = lumavo::kInvalidHandle;
        return -1;
    }
    const int status = app.ModuleAt(slot).job.ScanStatus.load();
    // The status itself becomes the result, so a failed job's code, such as kNoReply, reaches the
    // caller in place of data.
    if (status != lumavo::kOk) {
        result = status;
        return -1;
    }
    return slot;
}

} // namespace

extern "C" LUMAVO_API int Lumavo_Get_ScanData(int handle, float *wavelengths, float *values,
                                              int count, int channelSel) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        int result = 0;
        const int slot = ReadySlot(app, handle, result);
        if (slot < 0)
            return result;
        // A negative count copies nothing.
        return app.ModuleAt(slot).data.CopyScanData(wavelengths, values, count < 0 ? 0 : count,
                                                    channelSel);
    });
}

extern "C" LUMAVO_API int Lumavo_Get_AlignMode_Data(int handle, float *axis, float *values,
                                                    int *count, int channelSel) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        int result = 0;
        const int slot = ReadySlot(app, handle, result);
        if (slot < 0)
            return result;
        // Unlike the scan getter, count is a pointer and is passed on untouched, with no clamping
        // here.
        return app.ModuleAt(slot).data.CopyAlignModeData(axis, values, count, channelSel);
    });
}

// Gated by ReadySlot like the others; which picks the channel samples that CopyChannelData copies.
LUMAVO_API int KVR_Lumavo::Lumavo_Get_CH_Data(int handle, float *samples, int which, int *count) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        int result = 0;
        const int slot = ReadySlot(app, handle, result);
        if (slot < 0)
            return result;
        return app.ModuleAt(slot).data.CopyChannelData(samples, which, count);
    });
}
