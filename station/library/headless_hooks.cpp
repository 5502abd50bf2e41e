/*
 * Supplies the two callbacks the instrument library calls in place of dialogs, driven by one
 * global configuration guarded by a mutex. InstallHeadlessHooks stores the configuration and
 * registers both callbacks. logMessage and chooseFile read the configuration at each call, so a
 * later install takes effect at once.
 */
#include "library/headless_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace station {

namespace {

// The library keeps one hook of each kind for the process, so the configuration is global.
std::mutex g_mutex;
HeadlessConfig g_config;

void logMessage(const char *title, const char *text, int icon) {
    const char *kind = icon == 0 ? "error" : icon == 1 ? "warning" : "information";
    std::string line = std::string(kind) + ": " + (title != nullptr ? title : "") + ": " +
                       (text != nullptr ? text : "");
    // One line per message: the library's texts break lines for a box.
    for (char &c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    // The log function is copied under the lock and called after the lock is released, so a log
    // function that itself installs hooks does not deadlock.
    std::function<void(const std::string &)> log;
    {
        const std::lock_guard lock(g_mutex);
        log = g_config.log;
    }
    if (log)
        log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

int chooseFile(const char * /*filter*/, const char * /*initialName*/, char *pathOut,
               int pathOutSize) {
    std::string path;
    {
        const std::lock_guard lock(g_mutex);
        path = ConfiguredFclkFile(g_config);
    }
    // The path must fit together with its terminating zero, so a 10-byte buffer takes at most 9
    // characters; returning 0 cancels the request.
    if (pathOut == nullptr || pathOutSize <= 0 || path.empty() ||
        path.size() >= static_cast<size_t>(pathOutSize))
        return 0;
    std::memcpy(pathOut, path.c_str(), path.size() + 1);
    return 1;
}

} // namespace

std::string ConfiguredFclkFile(const HeadlessConfig &config) {
    if (!config.fclkFile.empty())
        return config.fclkFile;
    const char *fromEnvironment = std::getenv("LUMAVO_FCLK_FILE");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

void InstallHeadlessHooks(LumavoLibrary &library, HeadlessConfig config) {
    {
        const std::lock_guard lock(g_mutex);
        g_config = std::move(config);
    }
    library.Set_Message_Handler(&logMessage);
    library.Set_File_Chooser(&chooseFile);
}

} // namespace station
