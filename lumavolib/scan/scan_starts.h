// The scan, logging and power-meter starts, the stop and the status behind the exports.
// Each takes a handle and gives the export's result code.
#pragma once

namespace lumavo {

class CLumavoLibApp;

int StartScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
              int averageCount, int dataLength, int channel, int stepMode);
int StartScanRaw(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                 int stepMode);
int AlignModeScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                  int channel, int stepMode);
int ChannelScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                int averageCount, int channelCode, int stepMode);
int StartLoggingData(CLumavoLibApp &app, int handle, int logPoints, int logCodeA, int logCodeB,
                     int channelCode);
int ReadPowerMeter(CLumavoLibApp &app, int handle, int channel, float *power);
int IsScanDone(CLumavoLibApp &app, int handle);
int StopScan(CLumavoLibApp &app, int handle);
void StopAll(CLumavoLibApp &app);

} // namespace lumavo
