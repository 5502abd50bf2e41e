// The library's boxes and its file-open dialog go through hooks its host installs
// (a Qt program shows real dialogs; the defaults print or read the environment).
#pragma once

#include "lumavo.h"

#include <string>
#include <vector>

namespace lumavo {

enum class BoxIcon { Error = 0, Warning = 1, Information = 2 };

// Modal: returns when the host's handler returns. Safe from any thread.
void ShowBox(const char *title, const char *text, BoxIcon icon);
// The title every failing export uses.
inline void ShowErrorBox(const char *text) {
    ShowBox("Lumavo Error", text, BoxIcon::Error);
}

// Boxes raised on this thread while one of these lives are shown when the last one goes:
// a box may stay open for long, so code that holds a lock raises its boxes inside one
// and lets them show after the lock is released. A file dialog shows what is held first,
// so the order the operator sees stays.
class DeferredBoxes {
public:
    DeferredBoxes();
    ~DeferredBoxes();
    DeferredBoxes(const DeferredBoxes &) = delete;
    DeferredBoxes &operator=(const DeferredBoxes &) = delete;

    struct Held {
        std::string title;
        std::string text;
        BoxIcon icon;
    };
    void Hold(const char *title, const char *text, BoxIcon icon);
    void ShowHeld();

private:
    DeferredBoxes *outer_; // the one already holding this thread's boxes, if any
    std::vector<Held> held_;
};

// True with the chosen path; false when the chooser was cancelled.
bool ChooseFile(const char *filter, const char *initialName, std::string &path);

void SetMessageHandler(LumavoMessageHandler handler);
void SetFileChooser(LumavoFileChooser chooser);

} // namespace lumavo
