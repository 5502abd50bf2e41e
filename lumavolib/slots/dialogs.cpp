#include "slots/dialogs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lumavo {

namespace {

void DefaultMessageHandler(const char *title, const char *text, int /*icon*/) {
    std::fprintf(stderr, "%s: %s\n", title, text);
}

// Without a host dialog the path comes from the environment, so scripts and tests can
// answer the frequency-clock prompt.
int DefaultFileChooser(const char * /*filter*/, const char * /*initialName*/, char *pathOut,
                       int pathOutSize) {
    const char *path = std::getenv("LUMAVO_FCLK_FILE");
    if (path == nullptr || *path == '\0' || pathOut == nullptr || pathOutSize <= 0)
        return 0;
    std::snprintf(pathOut, static_cast<size_t>(pathOutSize), "%s", path);
    return 1;
}

std::atomic<LumavoMessageHandler> g_messageHandler{DefaultMessageHandler};
std::atomic<LumavoFileChooser> g_fileChooser{DefaultFileChooser};

struct HeldBox {
    std::string title;
    std::string text;
    BoxIcon icon;
};

thread_local int t_deferring = 0;
thread_local std::vector<HeldBox> t_held;

void ShowNow(const char *title, const char *text, BoxIcon icon) {
    g_messageHandler.load()(title, text, static_cast<int>(icon));
}

void ShowHeldBoxes() {
    std::vector<HeldBox> held;
    held.swap(t_held);
    for (const HeldBox &box : held)
        ShowNow(box.title.c_str(), box.text.c_str(), box.icon);
}

} // namespace

DeferredBoxes::DeferredBoxes() {
    ++t_deferring;
}

DeferredBoxes::~DeferredBoxes() {
    if (--t_deferring > 0)
        return;
    try {
        ShowHeldBoxes();
    } catch (...) {
        t_held.clear(); // out of memory for a box text: the box is lost, the thread is not
    }
}

void ShowBox(const char *title, const char *text, BoxIcon icon) {
    if (t_deferring > 0) {
        t_held.push_back({title, text, icon});
        return;
    }
    ShowNow(title, text, icon);
}

bool ChooseFile(const char *filter, const char *initialName, std::string &path) {
    ShowHeldBoxes(); // a prompt raised before the dialog is read before it
    char buffer[4096] = {};
    if (g_fileChooser.load()(filter, initialName, buffer, sizeof buffer) != 1)
        return false;
    buffer[sizeof buffer - 1] = '\0';
    path = buffer;
    return !path.empty();
}

void SetMessageHandler(LumavoMessageHandler handler) {
    g_messageHandler = handler != nullptr ? handler : DefaultMessageHandler;
}

void SetFileChooser(LumavoFileChooser chooser) {
    g_fileChooser = chooser != nullptr ? chooser : DefaultFileChooser;
}

} // namespace lumavo
