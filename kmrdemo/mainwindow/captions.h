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

// The row of one control, or nullptr.
const CaptionRow *findCaption(std::span<const CaptionRow> table, const char *control);

} // namespace kmrdemo
