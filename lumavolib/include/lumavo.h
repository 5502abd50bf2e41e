/* liblumavo: drives up to ten KMR analyzer modules over serial ports.
 * Every export returns a result code (or nothing) and never throws. */
#ifndef LUMAVO_H
#define LUMAVO_H

#if defined(__GNUC__)
#define LUMAVO_API __attribute__((visibility("default")))
#else
#define LUMAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Dialog hooks: the library shows no windows of its own; its host does.
 * icon: 0 error, 1 warning, 2 information. The call returns when the box is closed. */
typedef void (*LumavoMessageHandler)(const char *title, const char *text, int icon);
/* Returns 1 with a NUL-terminated path in pathOut, 0 when cancelled. */
typedef int (*LumavoFileChooser)(const char *filter, const char *initialName, char *pathOut,
                                 int pathOutSize);
LUMAVO_API void Lumavo_Set_Message_Handler(LumavoMessageHandler handler); /* NULL: default */
LUMAVO_API void Lumavo_Set_File_Chooser(LumavoFileChooser chooser);       /* NULL: default */

/* Library and ports. Handles are 1001..1010; -1 and other negative values are failures. */
LUMAVO_API void Lumavo_Initialize_Lib(int showMessages);         /* non-zero: error boxes on */
LUMAVO_API void Lumavo_Get_Lib_Version(char *version);           /* writes 8 characters, no NUL */
LUMAVO_API int Lumavo_Initialize_Port(int portIndex);            /* 0 = COM1; handle or -1 */
LUMAVO_API int Lumavo_Initialize_Connection(int handle);         /* 1, -1, -4 */
LUMAVO_API int Lumavo_Get_Info(int handle, unsigned char *info); /* 150 bytes; 1, -1, -4, -5 */
LUMAVO_API int Lumavo_Release(int handle);                       /* 1, -1 */
LUMAVO_API void Lumavo_Release_All(void);

/* Scans and data. */
LUMAVO_API int Lumavo_Start_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                 int averageCount, int dataLength, int channel, int stepMode);
LUMAVO_API int Lumavo_Is_Scan_Done(int handle);
LUMAVO_API int Lumavo_Get_ScanData(int handle, float *wavelengths, float *values, int count,
                                   int channelSel);
LUMAVO_API int Lumavo_AlignMode_Scan(int handle, int startWL, int stopWL, int sweepSpeed,
                                     int channel, int stepMode);
LUMAVO_API int Lumavo_Get_AlignMode_Data(int handle, float *axis, float *values, int *count,
                                         int channelSel);
LUMAVO_API int Lumavo_Read_PowerMeter(int handle, int channel, float *power);
LUMAVO_API int Lumavo_Stop_Scan(int handle);
LUMAVO_API void Lumavo_Stop_All(void);

/* The text of a result code (one line, English, the library's own words where a box
 * already says it); never NULL, "Unknown result code" for a code the library never gives. */
LUMAVO_API const char *Lumavo_Status_Text(int code);

/* The eight exports of namespace KVR_Lumavo below, under their plain names for C, ctypes
 * and dlsym. C++ sees these declarations only with LUMAVO_PLAIN_NAMES defined, so that a
 * caller's `using namespace KVR_Lumavo` stays unambiguous. */
#if !defined(__cplusplus) || defined(LUMAVO_PLAIN_NAMES)
LUMAVO_API int Lumavo_TxData(int handle, unsigned char *frame, int length, int waitReply);
LUMAVO_API int Lumavo_RxData(int handle, char *message, int *length);
LUMAVO_API int Lumavo_Is_RxData_Ready(int handle);
LUMAVO_API int Lumavo_Is_TLS_On(int handle);
LUMAVO_API int Lumavo_Get_CH_Data(int handle, float *samples, int which, int *count);
LUMAVO_API int Lumavo_Start_Scan_Raw(int handle, int startWL, int stopWL, int sweepSpeed,
                                     int stepMode);
LUMAVO_API int Lumavo_CH_Scan(int handle, int startWL, int stopWL, int sweepSpeed, int averageCount,
                              int channelCode, int stepMode);
LUMAVO_API int Lumavo_Start_Logging_Data(int handle, int logPoints, int logCodeA, int logCodeB,
                                         int channelCode);
#endif

#ifdef __cplusplus
}

/* Raw frames, channel data, raw and channel scans, logging: C++ names. */
namespace KVR_Lumavo {
/* frame: a whole frame; waitReply non-zero waits for the answer. 1, -1, -5, -6, -7 */
LUMAVO_API int Lumavo_TxData(int handle, unsigned char *frame, int length, int waitReply);
/* message: room for 20,027 bytes; *length gets the stored message's length. 1, -1 */
LUMAVO_API int Lumavo_RxData(int handle, char *message, int *length);
LUMAVO_API int Lumavo_Is_RxData_Ready(int handle); /* 0, 1, -1 */
LUMAVO_API int Lumavo_Is_TLS_On(int handle);       /* 1, -1, -4, -8 */
LUMAVO_API int Lumavo_Get_CH_Data(int handle, float *samples, int which, int *count);
LUMAVO_API int Lumavo_Start_Scan_Raw(int handle, int startWL, int stopWL, int sweepSpeed,
                                     int stepMode);
LUMAVO_API int Lumavo_CH_Scan(int handle, int startWL, int stopWL, int sweepSpeed, int averageCount,
                              int channelCode, int stepMode);
LUMAVO_API int Lumavo_Start_Logging_Data(int handle, int logPoints, int logCodeA, int logCodeB,
                                         int channelCode);
} // namespace KVR_Lumavo
#endif

#endif
