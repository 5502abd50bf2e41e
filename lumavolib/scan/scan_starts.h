// The scan, logging and power-meter starts, the stop and the status behind the exports.
// Each works on the module a valid handle names and gives the export's result code.
#pragma once

namespace lumavo {

class Module;

int StartScan(Module &module, int startWL, int stopWL, int sweepSpeed, int averageCount,
              int dataLength, int channel, int stepMode);
int StartScanRaw(Module &module, int startWL, int stopWL, int sweepSpeed, int stepMode);
int AlignModeScan(Module &module, int startWL, int stopWL, int sweepSpeed, int channel,
                  int stepMode);
int ChannelScan(Module &module, int startWL, int stopWL, int sweepSpeed, int averageCount,
                int channelCode, int stepMode);
int StartLoggingData(Module &module, int logPoints, int logCodeA, int logCodeB, int channelCode);
int ReadPowerMeter(Module &module, int channel, float *power);
int IsScanDone(Module &module);
int StopScan(Module &module);
// The stop of one module as stopping all modules does it: a job whose worker had to be
// forgotten ends with its last error (or kNoReply) instead of staying "running".
void StopForAll(Module &module);

} // namespace lumavo
