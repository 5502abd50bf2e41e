// Caption pairs of the main window: English, Chinese and the font size; every caption is
// in "Arial". Rows are applied in this order by the language step.
#pragma once

#include <span>

namespace kmrdemo {

struct CaptionRow {
    const char *control; // objectName
    const char *english;
    const char *chinese;
    int pointSize;
};

inline constexpr const char *kCaptionFont = "Arial";

std::span<const CaptionRow> form1Captions();

// The captions the connect, laser and sweep steps write to show a state. The language
// step keeps them, in its language, while that state lasts: a toggle reading "Set TLS On"
// while the laser is on would invite the wrong click.
std::span<const CaptionRow> form1StateCaptions();

// The row of one control, or nullptr.
const CaptionRow *findCaption(std::span<const CaptionRow> table, const char *control);

} // namespace kmrdemo
