// How the layers speak to the operator: through a reporter they are handed, never
// through the library object. The export layer's reporter decides whether and how a
// box is shown (the host's handler, or nothing while messages are off).
#pragma once

#include <string>
#include <vector>

namespace lumavo {

enum class BoxIcon { Error = 0, Warning = 1, Information = 2 };

inline constexpr char kErrorBoxTitle[] = "Lumavo Error";

class Reporter {
public:
    // A box the operator sees whatever the message switch says (the module's own
    // alarms, prompts). Held while a HeldBoxes lives on this thread.
    void Show(const char *title, const char *text, BoxIcon icon);
    void Error(const char *text) { Show(kErrorBoxTitle, text, BoxIcon::Error); }
    // The box of a failing call: shown only while messages are on.
    void Fail(const char *text) {
        if (MessagesOn())
            Error(text);
    }
    // True with the chosen path; false when cancelled. Boxes held on this thread are
    // shown first, so the operator reads a prompt before its dialog.
    bool ChooseFile(const char *filter, const char *initialName, std::string &path);

    virtual bool MessagesOn() const = 0;

protected:
    ~Reporter() = default;
    // Modal: returns when the box is closed.
    virtual void ShowNow(const char *title, const char *text, BoxIcon icon) = 0;
    virtual bool ChooseFileNow(const char *filter, const char *initialName, std::string &path) = 0;

    friend class HeldBoxes;
};

// Boxes raised on this thread while one of these lives are shown when the outermost one
// goes: a box may stay open for long, so code that holds a lock raises its boxes inside
// one and lets them show after the lock is released.
class HeldBoxes {
public:
    HeldBoxes();
    ~HeldBoxes();
    HeldBoxes(const HeldBoxes &) = delete;
    HeldBoxes &operator=(const HeldBoxes &) = delete;

private:
    friend class Reporter;
    struct Held {
        Reporter *to;
        std::string title;
        std::string text;
        BoxIcon icon;
    };
    void ShowHeld();

    HeldBoxes *outer_; // the one already holding this thread's boxes, if any
    std::vector<Held> held_;
};

} // namespace lumavo
