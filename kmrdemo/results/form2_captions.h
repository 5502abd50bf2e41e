// Caption pairs of the results window, in the main window's table format, applied by the
// language step after the main window's own rows.
#pragma once

#include "mainwindow/captions.h"

#include <QString>
#include <span>

namespace kmrdemo {

std::span<const CaptionRow> form2Captions();

// ResultLabel as the language step writes it, with the text of Text8 (size 14).
QString resultLabelLanguageCaption(const QString &text8, int languageMode);
inline constexpr int kResultLabelPointSize = 14;

// The plot's context menu.
inline constexpr CaptionRow kSavePlotPictureCaption = {"SavePlotPicture", "Save Plot as Picture...",
                                                       "将曲线图保存为图片...", 12};

} // namespace kmrdemo
