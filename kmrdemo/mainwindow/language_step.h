// The language step: sets LanguageMode from LanguageButton and writes every caption of
// the main window (and of the results window, through its hook) in that language.
#pragma once

#include "mainwindow/captions.h"

#include <cstdint>
#include <functional>
#include <span>

class QPushButton;
class QWidget;

namespace kmrdemo {

// Caption, then font "Arial", then size, for each row, on the child of root named by the
// row. Rows without a matching child are passed over.
void applyCaptions(QWidget *root, std::span<const CaptionRow> table, int languageMode);

class LanguageStep {
public:
    // The results window's captions, applied after the main window's; the results
    // window is created for it when it does not exist yet.
    using ResultsCaptions = std::function<void(int languageMode)>;

    LanguageStep(QWidget *form1, QPushButton *languageButton, int16_t &languageMode)
        : form1_(form1), button_(languageButton), languageMode_(languageMode) {}

    // Whether the control of a state-caption row shows its state now.
    using StateShown = std::function<bool(const char *control)>;

    void setResultsCaptions(ResultsCaptions hook) { resultsCaptions_ = std::move(hook); }
    void setStateShown(StateShown hook) { stateShown_ = std::move(hook); }
    void run();

private:
    QWidget *form1_;
    QPushButton *button_;
    int16_t &languageMode_;
    ResultsCaptions resultsCaptions_;
    StateShown stateShown_;
};

} // namespace kmrdemo
