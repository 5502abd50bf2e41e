// The scan exports: starts, status, stop, power meter and logging.
#include "lumavo.h"
#include "scan/scan_starts.h"
#include "slots/export_guard.h"

using lumavo::CLumavoLibApp;
using lumavo::Module;

namespace {

// Runs a scan export's body on the module of a valid handle.
template <class F> int OnModule(CLumavoLibApp &app, int handle, F &&body) {
    // ModuleOfHandle goes through SlotOfHandle, so a free slot's handle in 1001..1010 can show the
    // invalid-handle box when messages are on.
    Module *module = app.ModuleOfHandle(handle);
    // The body runs only on a real module; otherwise the result is kInvalidHandle and no module is
    // touched.
    return module != nullptr ? body(*module) : lumavo::kInvalidHandle;
}

} // namespace

extern "C" LUMAVO_API int Lumavo_Start_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                            int averageCount, int dataLength, int channel,
                                            int stepMode) {
    // Start exports guard with kFailed, so an exception reads as a failed start; status and stop
    // exports use kInvalidHandle instead.
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [&](Module &m) {
            return lumavo::StartScan(m, startWL, stopWL, sweepSpeed, averageCount, dataLength,
                                     channel, stepMode);
        });
    });
}

// Returns whatever IsScanDone reports for the module, or kInvalidHandle for an unknown handle.
extern "C" LUMAVO_API int Lumavo_Is_Scan_Done(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [](Module &m) { return lumavo::IsScanDone(m); });
    });
}

// Same shape as Lumavo_Start_Scan but without averaging or data length; an exception also gives
// kFailed.
extern "C" LUMAVO_API int Lumavo_AlignMode_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                                int channel, int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [&](Module &m) {
            return lumavo::AlignModeScan(m, startWL, stopWL, sweepSpeed, channel, stepMode);
        });
    });
}

// power is passed on as given; only ReadPowerMeter writes through it.
extern "C" LUMAVO_API int Lumavo_Read_PowerMeter(int handle, int channel, float *power) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return OnModule(app, handle,
                        [&](Module &m) { return lumavo::ReadPowerMeter(m, channel, power); });
    });
}

// An unknown handle gives kInvalidHandle without stopping anything.
extern "C" LUMAVO_API int Lumavo_Stop_Scan(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [](Module &m) { return lumavo::StopScan(m); });
    });
}

// Walks slots, not handles, so every one of the kSlotCount modules is stopped, whether or not its
// slot holds a handle.
extern "C" LUMAVO_API void Lumavo_Stop_All(void) {
    lumavo::GuardedExportVoid([](CLumavoLibApp &app) {
        // ModuleAt skips the handle check, so no invalid-handle box appears for free slots.
        for (int s = 0; s < lumavo::kSlotCount; ++s)
            lumavo::StopForAll(app.ModuleAt(s));
    });
}

// Takes only the sweep range, speed and step mode; an exception gives kFailed.
LUMAVO_API int KVR_Lumavo::Lumavo_Start_Scan_Raw(int handle, int startWL, int stopWL,
                                                 int sweepSpeed, int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [&](Module &m) {
            return lumavo::StartScanRaw(m, startWL, stopWL, sweepSpeed, stepMode);
        });
    });
}

// channelCode goes to ChannelScan as given; an unknown handle gives kInvalidHandle, and an
// exception gives kFailed.
LUMAVO_API int KVR_Lumavo::Lumavo_CH_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                          int averageCount, int channelCode, int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [&](Module &m) {
            return lumavo::ChannelScan(m, startWL, stopWL, sweepSpeed, averageCount, channelCode,
                                       stepMode);
        });
    });
}

// logPoints and both log codes go to StartLoggingData unchecked. Only the handle is validated
// here.
LUMAVO_API int KVR_Lumavo::Lumavo_Start_Logging_Data(int handle, int logPoints, int logCodeA,
                                                     int logCodeB, int channelCode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return OnModule(app, handle, [&](Module &m) {
            return lumavo::StartLoggingData(m, logPoints, logCodeA, logCodeB, channelCode);
        });
    });
}
