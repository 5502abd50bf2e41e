// The library's boxes and its file-open dialog go through hooks its host installs
// (a Qt program shows real dialogs; the defaults print or read the environment).
#pragma once

#include "base/library_settings.h"
#include "base/reporter.h"
#include "lumavo.h"

#include <string>

namespace lumavo {

// The reporter every module is handed: boxes to the host's handler, failures only while
// the library's messages are on. Safe from any thread.
class HostReporter final : public Reporter {
public:
    explicit HostReporter(const LibrarySettings &settings) : settings_(settings) {}
    bool MessagesOn() const override { return settings_.ShowMessages.load() != 0; }

private:
    void ShowNow(const char *title, const char *text, BoxIcon icon) override;
    bool ChooseFileNow(const char *filter, const char *initialName, std::string &path) override;

    const LibrarySettings &settings_;
};

void SetMessageHandler(LumavoMessageHandler handler);
void SetFileChooser(LumavoFileChooser chooser);

} // namespace lumavo
