/*
 * Turns the plot's shown ranges into the texts of its tick labels and title.
 */
#include "results/plot_labels.h"

#include "station_names.h"
#include "text/number_text.h"

namespace kmrdemo {

PlotLabelTexts plotLabelTexts(double wavelengthStart, double wavelengthSpan, double levelTop,
                              double levelSpan) {
    PlotLabelTexts t;
    // Eleven labels, i = 0..10, one per grid line. For example, start 1500 and span 100 give
    // 1500.0, 1510.0 … 1600.0, while the levels count down from levelTop.
    for (int i = 0; i <= 10; ++i) {
        t.wavelength[std::size_t(i)] = formatFixed(wavelengthStart + i * wavelengthSpan / 10, 1);
        t.level[std::size_t(i)] = formatFixed(levelTop - i * levelSpan / 10, 3);
    }
    return t;
}

std::string plotTitle(int channelIndex) {
    // channelIndex counts from 0, so 0 gives "Channel #1".
    return "Channel #" + std::to_string(channelIndex + 1);
}

} // namespace kmrdemo
