// The library's boxes and its file-open dialog go through hooks its host installs
// (a Qt program shows real dialogs; the defaults print or read the environment).
#pragma once

#include "lumavo.h"

#include <string>

namespace lumavo {

enum class BoxIcon { Error = 0, Warning = 1, Information = 2 };

// Modal: returns when the host's handler returns. Safe from any thread.
void ShowBox(const char *title, const char *text, BoxIcon icon);
// The title every failing export uses.
inline void ShowErrorBox(const char *text) { ShowBox("Lumavo Error", text, BoxIcon::Error); }

// True with the chosen path; false when the chooser was cancelled.
bool ChooseFile(const char *filter, const char *initialName, std::string &path);

void SetMessageHandler(LumavoMessageHandler handler);
void SetFileChooser(LumavoFileChooser chooser);

} // namespace lumavo
