// The scan exports: starts, status, stop, power meter and logging.
#include "lumavo.h"
#include "scan/scan_starts.h"
#include "slots/export_guard.h"

using lumavo::CLumavoLibApp;

extern "C" LUMAVO_API int Lumavo_Start_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                            int averageCount, int dataLength, int channel,
                                            int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return lumavo::StartScan(app, handle, startWL, stopWL, sweepSpeed, averageCount, dataLength,
                                 channel, stepMode);
    });
}

extern "C" LUMAVO_API int Lumavo_Is_Scan_Done(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle, [&](CLumavoLibApp &app) {
        return lumavo::IsScanDone(app, handle);
    });
}

extern "C" LUMAVO_API int Lumavo_AlignMode_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                                int channel, int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return lumavo::AlignModeScan(app, handle, startWL, stopWL, sweepSpeed, channel, stepMode);
    });
}

extern "C" LUMAVO_API int Lumavo_Read_PowerMeter(int handle, int channel, float *power) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return lumavo::ReadPowerMeter(app, handle, channel, power);
    });
}

extern "C" LUMAVO_API int Lumavo_Stop_Scan(int handle) {
    return lumavo::GuardedExport(lumavo::kInvalidHandle,
                                 [&](CLumavoLibApp &app) { return lumavo::StopScan(app, handle); });
}

extern "C" LUMAVO_API void Lumavo_Stop_All(void) {
    lumavo::GuardedExportVoid([](CLumavoLibApp &app) { lumavo::StopAll(app); });
}

LUMAVO_API int KVR_Lumavo::Lumavo_Start_Scan_Raw(int handle, int startWL, int stopWL,
                                                 int sweepSpeed, int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return lumavo::StartScanRaw(app, handle, startWL, stopWL, sweepSpeed, stepMode);
    });
}

LUMAVO_API int KVR_Lumavo::Lumavo_CH_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                          int averageCount, int channelCode, int stepMode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return lumavo::ChannelScan(app, handle, startWL, stopWL, sweepSpeed, averageCount,
                                   channelCode, stepMode);
    });
}

LUMAVO_API int KVR_Lumavo::Lumavo_Start_Logging_Data(int handle, int logPoints, int logCodeA,
                                                     int logCodeB, int channelCode) {
    return lumavo::GuardedExport(lumavo::kFailed, [&](CLumavoLibApp &app) {
        return lumavo::StartLoggingData(app, handle, logPoints, logCodeA, logCodeB, channelCode);
    });
}
