// The progress bar's one line, redrawn in place on a terminal: "[#####.....]  42% sweeping".
#pragma once

#include <string>
#include <string_view>

namespace kmr {

// fraction is clamped to 0..1; the line starts with '\r' and is padded so a shorter line
// covers a longer one.
std::string ProgressLine(double fraction, std::string_view stage, int barWidth = 30);

} // namespace kmr
