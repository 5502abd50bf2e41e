// The namespace exports under plain C names: each forwards to its C++ twin, which already
// guards against exceptions, so both names answer alike for every argument.
#define LUMAVO_PLAIN_NAMES
#include "lumavo.h"

extern "C" {

// frame and length go to SendCommand untouched. A waitReply of 0 sends without waiting for a
// reply, as the release path does.
LUMAVO_API int Lumavo_TxData(int handle, unsigned char *frame, int length, int waitReply) {
    return KVR_Lumavo::Lumavo_TxData(handle, frame, length, waitReply);
}

// A null message asks only for the stored length. A null length discards the count, and the call
// still returns kOk.
LUMAVO_API int Lumavo_RxData(int handle, char *message, int *length) {
    return KVR_Lumavo::Lumavo_RxData(handle, message, length);
}

// Gives the link's MessageReady flag as an int, or kInvalidHandle for an unknown handle.
LUMAVO_API int Lumavo_Is_RxData_Ready(int handle) {
    return KVR_Lumavo::Lumavo_Is_RxData_Ready(handle);
}

// kNoLight means the module answered with TLS off; kFailed means it did not acknowledge.
LUMAVO_API int Lumavo_Is_TLS_On(int handle) {
    return KVR_Lumavo::Lumavo_Is_TLS_On(handle);
}

// Arguments pass through in the same order, so whatever the twin writes through samples and count
// lands in the caller's memory.
LUMAVO_API int Lumavo_Get_CH_Data(int handle, float *samples, int which, int *count) {
    return KVR_Lumavo::Lumavo_Get_CH_Data(handle, samples, which, count);
}

// Unlike Lumavo_Start_Scan, this takes no averaging, data length or channel. An exception yields
// kFailed, not kInvalidHandle.
LUMAVO_API int Lumavo_Start_Scan_Raw(int handle, int startWL, int stopWL, int sweepSpeed,
                                     int stepMode) {
    return KVR_Lumavo::Lumavo_Start_Scan_Raw(handle, startWL, stopWL, sweepSpeed, stepMode);
}

LUMAVO_API int Lumavo_CH_Scan(int handle, int startWL, int stopWL, int sweepSpeed, int averageCount,
                              int channelCode, int stepMode) {
    return KVR_Lumavo::Lumavo_CH_Scan(handle, startWL, stopWL, sweepSpeed, averageCount,
                                      channelCode, stepMode);
}

// The logged values come back unasked as DLOG frames, which ParseSlotReply parses on the link's
// reader thread.
LUMAVO_API int Lumavo_Start_Logging_Data(int handle, int logPoints, int logCodeA, int logCodeB,
                                         int channelCode) {
    return KVR_Lumavo::Lumavo_Start_Logging_Data(handle, logPoints, logCodeA, logCodeB,
                                                 channelCode);
}

} // extern "C"
