#include "base/reporter.h"

namespace lumavo {

namespace {

// The outermost holder of this thread's boxes (a plain pointer: nothing to destroy when a
// thread ends or the library is unloaded).
thread_local HeldBoxes *t_holder = nullptr;

} // namespace

HeldBoxes::HeldBoxes() : outer_(t_holder) {
    if (outer_ == nullptr)
        t_holder = this;
}

HeldBoxes::~HeldBoxes() {
    if (outer_ != nullptr)
        return; // the outer one shows them
    t_holder = nullptr;
    ShowHeld();
}

void HeldBoxes::ShowHeld() {
    std::vector<Held> held;
    held.swap(held_);
    for (const Held &box : held)
        box.to->ShowNow(box.title.c_str(), box.text.c_str(), box.icon);
}

void Reporter::Show(const char *title, const char *text, BoxIcon icon) {
    if (HeldBoxes *holder = t_holder) {
        holder->held_.push_back({this, title, text, icon});
        return;
    }
    ShowNow(title, text, icon);
}

bool Reporter::ChooseFile(const char *filter, const char *initialName, std::string &path) {
    if (HeldBoxes *holder = t_holder)
        holder->ShowHeld();
    return ChooseFileNow(filter, initialName, path);
}

} // namespace lumavo
