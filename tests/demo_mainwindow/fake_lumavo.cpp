// A stand-in library for what the real one never does on demand: a port result of exactly
// 1000, exports that are missing, and dialog hooks called from a thread of its own.
#include <atomic>
#include <string>
#include <thread>

extern "C" {
typedef void (*LumavoMessageHandler)(const char *title, const char *text, int icon);
typedef int (*LumavoFileChooser)(const char *filter, const char *initialName, char *pathOut,
                                 int pathOutSize);
}

namespace {
std::atomic<LumavoMessageHandler> g_handler{nullptr};
std::atomic<LumavoFileChooser> g_chooser{nullptr};
std::atomic<int> g_boxDone{0};
std::atomic<int> g_chooserResult{-1};
std::string g_chosenPath; // written by the chooser thread before g_chooserResult
} // namespace

extern "C" {

__attribute__((visibility("default"))) void Lumavo_Initialize_Lib(int) {}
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
    g_boxDone = 0;
    std::thread([icon] {
        if (LumavoMessageHandler h = g_handler.load())
            h("Lumavo Error", "Scan stopped:\nsaturation on CH-1", icon);
        g_boxDone = 1;
    }).detach();
}
__attribute__((visibility("default"))) int Fake_Box_Done() {
    return g_boxDone;
}

__attribute__((visibility("default"))) void Fake_Choose_From_Thread() {
    g_chooserResult = -1;
    std::thread([] {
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
    return g_chosenPath.c_str();
}
}
