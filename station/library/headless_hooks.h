// The library's dialog hooks for faces without windows: a message is logged and the call
// returns at once; a calibration file is chosen from configuration, never by a person.
#pragma once

#include "library/lumavo_library.h"

#include <functional>
#include <string>

namespace station {

struct HeadlessConfig {
    // The frequency-clock file offered whenever the library asks for one. Empty: the
    // LUMAVO_FCLK_FILE environment variable; neither: the request is cancelled.
    std::string fclkFile;
    // Where messages go ("title: text", one line each); empty: standard error.
    std::function<void(const std::string &line)> log;
};

// Installs both hooks process-wide (the library keeps one of each). Later calls replace
// the configuration.
void InstallHeadlessHooks(LumavoLibrary &library, HeadlessConfig config);

// The path the file chooser answers with under config (empty: it cancels).
std::string ConfiguredFclkFile(const HeadlessConfig &config);

} // namespace station
