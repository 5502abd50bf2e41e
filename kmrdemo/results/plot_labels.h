// Texts around the plot: the 11 wavelength ticks under the grid lines ("0.0"), the 11 levels
// of the horizontal grid lines from the top ("0.000"), the title and the axis titles.
#pragma once

#include <array>
#include <string>

namespace kmrdemo {

struct PlotLabelTexts {
    std::array<std::string, 11> wavelength; // Label1(0..10), left to right
    std::array<std::string, 11> level;      // Label2(0..10), top to bottom
};

PlotLabelTexts plotLabelTexts(double wavelengthStart, double wavelengthSpan, double levelTop,
                              double levelSpan);

// Label4: "Channel #" and the analyzer channel counted from 1.
std::string plotTitle(int channelIndex);

// RotateLabel's caption by the main window's mode.
inline constexpr const char *kInsertionLossAxisTitle = " Insertion Loss (dB) ";
inline constexpr const char *kPowerAxisTitle = " Power (dBm) ";
inline constexpr const char *kWavelengthAxisTitle = " Wavelength (nm) ";

} // namespace kmrdemo
