/*
 * Holds the host's message and file hooks in atomic function pointers that start as a stderr
 * printer and an environment lookup. HostReporter's ShowNow and ChooseFileNow call whichever hook
 * is installed at that moment, and the setters put the default back when given null.
 */
#include "slots/dialogs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lumavo {

namespace {

// The icon is dropped; a box prints as "title: text" on one line.
void DefaultMessageHandler(const char *title, const char *text, int /*icon*/) {
    std::fprintf(stderr, "%s: %s\n", title, text);
}

// Without a host dialog the path comes from the environment, so scripts and tests can
// answer the frequency-clock prompt.
int DefaultFileChooser(const char * /*filter*/, const char * /*initialName*/, char *pathOut,
                       int pathOutSize) {
    const char *path = std::getenv("LUMAVO_FCLK_FILE");
    // An unset or empty variable, or no room to write into, counts as no file chosen.
    if (path == nullptr || *path == '\0' || pathOut == nullptr || pathOutSize <= 0)
        return 0;
    // snprintf cuts a longer path to pathOutSize - 1 characters and always terminates it.
    std::snprintf(pathOut, static_cast<size_t>(pathOutSize), "%s", path);
    return 1;
}

std::atomic<LumavoMessageHandler> g_messageHandler{DefaultMessageHandler};
std::atomic<LumavoFileChooser> g_fileChooser{DefaultFileChooser};

} // namespace

void HostReporter::ShowNow(const char *title, const char *text, BoxIcon icon) {
    g_messageHandler.load()(title, text, static_cast<int>(icon));
}

bool HostReporter::ChooseFileNow(const char *filter, const char *initialName, std::string &path) {
    char buffer[4096] = {};
    if (g_fileChooser.load()(filter, initialName, buffer, sizeof buffer) != 1)
        return false;
    // Terminated again in case a host chooser filled the whole buffer without a terminator.
    buffer[sizeof buffer - 1] = '\0';
    path = buffer;
    // An empty path counts as no choice, even when the chooser returned 1.
    return !path.empty();
}

void SetMessageHandler(LumavoMessageHandler handler) {
    // A null handler falls back to the default, so the loaded pointer is never null.
    g_messageHandler = handler != nullptr ? handler : DefaultMessageHandler;
}

void SetFileChooser(LumavoFileChooser chooser) {
    g_fileChooser = chooser != nullptr ? chooser : DefaultFileChooser;
}

} // namespace lumavo
