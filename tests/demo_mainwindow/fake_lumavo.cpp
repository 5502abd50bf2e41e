// A stand-in library for what the real one never does on demand: a port result of exactly
// 1000, exports that are missing, dialog hooks called from a thread of its own, and scans
// whose start, poll and fetch results a test sets.
#include "fake_spectrum.h"

#include <atomic>
#include <string>
#include <thread>

extern "C" {
typedef void (*LumavoMessageHandler)(const char *title, const char *text, int icon);
typedef int (*LumavoFileChooser)(const char *filter, const char *initialName, char *pathOut,
                                 int pathOutSize);
}

namespace {
// Atomic because the caller's thread stores it and the detached thread started by
// Fake_Box_From_Thread loads it.
std::atomic<LumavoMessageHandler> g_handler{nullptr};
std::atomic<LumavoFileChooser> g_chooser{nullptr};
// 0 while a box thread is still running and 1 once it is done; a test polls it through
// Fake_Box_Done from its own thread.
std::atomic<int> g_boxDone{0};
// -1 means the chooser thread has not finished yet; otherwise it holds the chooser's return, or 0
// when no chooser was registered.
std::atomic<int> g_chooserResult{-1};
std::string g_chosenPath; // written by the chooser thread before g_chooserResult

// The scans: what start, poll (once done) and fetch return, polls answered 0 first.
int g_startResult = 1, g_pollResult = 1, g_fetchResult = 1, g_pollsBeforeDone = 1;
// g_scans counts only the starts that returned 1, g_polls counts the polls since the last start,
// and g_powerResult is what the power meter read reports.
int g_scans = 0, g_polls = 0, g_powerResult = 1;
// Once set by Lumavo_Stop_Scan, every poll returns -9 until the next start or Fake_Set_Scan clears
// it.
bool g_stopped = false;

// Writes at most kFakeSpectrumPoints entries, so for a larger count the tail stays untouched.
// Wavelengths are in picometres: index 0 gives 1540 nm * 1000 = 1540000. The level uses the
// current g_scans, so the first started scan draws scan 1's band.
void fillScan(float *wavelengthsPm, float *levels, int count) {
    for (int i = 0; i < count && i < kmrtest::kFakeSpectrumPoints; ++i) {
        wavelengthsPm[i] = kmrtest::fakeWavelengthNm(i) * 1000.0f;
        levels[i] = kmrtest::fakeLevelDbm(g_scans, i);
    }
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void Lumavo_Initialize_Lib(int) {}
// Returns 1000 whatever port is asked for.
__attribute__((visibility("default"))) int Lumavo_Initialize_Port(int) {
    return 1000;
}
__attribute__((visibility("default"))) void Lumavo_Set_Message_Handler(LumavoMessageHandler h) {
    g_handler = h;
}
__attribute__((visibility("default"))) void Lumavo_Set_File_Chooser(LumavoFileChooser c) {
    g_chooser = c;
}

// Raises a box from a thread of the library's own; Fake_Box_Done turns 1 when it returned.
__attribute__((visibility("default"))) void Fake_Box_From_Thread(int icon) {
    // Cleared before the thread starts, so a poll right after this call cannot see the previous
    // box's 1.
    g_boxDone = 0;
    // Detached, so this call returns at once and the handler runs on another thread; the test must
    // wait on Fake_Box_Done.
    std::thread([icon] {
        if (LumavoMessageHandler h = g_handler.load())
            h("Lumavo Error", "Scan stopped:\nsaturation on CH-1", icon);
        // Set to 1 even when no handler was registered.
        g_boxDone = 1;
    }).detach();
}
__attribute__((visibility("default"))) int Fake_Box_Done() {
    return g_boxDone;
}

__attribute__((visibility("default"))) void Fake_Choose_From_Thread() {
    g_chooserResult = -1;
    std::thread([] {
        // Zeroed, so the stored path is empty when no chooser is registered or the chooser writes
        // nothing.
        char path[512] = {};
        int result = 0;
        if (LumavoFileChooser c = g_chooser.load())
            result = c("Frequency Clock Files (*.fclk)|*.fclk||", "module.fclk", path, sizeof path);
        g_chosenPath = path;
        g_chooserResult = result;
    }).detach();
}
__attribute__((visibility("default"))) int Fake_Chooser_Result() {
    return g_chooserResult;
}
__attribute__((visibility("default"))) const char *Fake_Chosen_Path() {
    // Read this only after Fake_Chooser_Result has left -1; the pointer stays valid until the next
    // chooser thread assigns the path.
    return g_chosenPath.c_str();
}

#define FAKE_EXPORT __attribute__((visibility("default")))

// Resets the scan count and the stop flag but not g_polls, which each start resets instead.
FAKE_EXPORT void Fake_Set_Scan(int start, int poll, int fetch, int pollsBeforeDone) {
    g_startResult = start;
    g_pollResult = poll;
    g_fetchResult = fetch;
    g_pollsBeforeDone = pollsBeforeDone;
    g_scans = 0;
    g_stopped = false;
}
FAKE_EXPORT void Fake_Set_Power(int result) {
    g_powerResult = result;
}
FAKE_EXPORT int Fake_Scans_Started() {
    return g_scans;
}

// Every argument is ignored. A refused start leaves the scan count unchanged but still clears the
// poll count and the stop flag.
FAKE_EXPORT int Lumavo_Start_Scan(int, int, int, int, int, int, int, int) {
    g_polls = 0;
    g_stopped = false;
    if (g_startResult == 1)
        ++g_scans;
    return g_startResult;
}
// Takes the same path as a normal start, so it shares the count and the reset.
FAKE_EXPORT int Lumavo_AlignMode_Scan(int, int, int, int, int, int) {
    return Lumavo_Start_Scan(0, 0, 0, 0, 0, 0, 0, 0);
}
// A stop takes precedence. Otherwise, with pollsBeforeDone 1, the first poll returns 0 and the
// second returns g_pollResult.
FAKE_EXPORT int Lumavo_Is_Scan_Done(int) {
    if (g_stopped)
        return -9;
    return ++g_polls > g_pollsBeforeDone ? g_pollResult : 0;
}
// The stop call itself returns -9 as well.
FAKE_EXPORT int Lumavo_Stop_Scan(int) {
    g_stopped = true;
    return -9;
}
// The buffers are written only when the fetch result is 1; on failure they are left as they were.
FAKE_EXPORT int Lumavo_Get_ScanData(int, float *wavelengths, float *values, int count, int) {
    if (g_fetchResult == 1)
        fillScan(wavelengths, values, count);
    return g_fetchResult;
}
// count is an output here: it is set to 2001 on success and left untouched on failure.
FAKE_EXPORT int Lumavo_Get_AlignMode_Data(int, float *axis, float *values, int *count, int) {
    if (g_fetchResult != 1)
        return g_fetchResult;
    *count = kmrtest::kFakeSpectrumPoints;
    fillScan(axis, values, *count);
    return 1;
}
// The power is written as -7.5 even when the result reports a failure.
FAKE_EXPORT int Lumavo_Read_PowerMeter(int, int, float *power) {
    *power = -7.5f;
    return g_powerResult;
}
}
