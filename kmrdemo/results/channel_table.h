// The channel table MSFlexGrid1: a header row, the blue unit row and one row per channel
// (centre wavelength, centre frequency, bandwidth, level, all "0.000"), at least 24 rows
// below the header. The texts are built apart from the grid so they can be checked alone.
#pragma once

#include "measure/spectrum_analysis.h"
#include "results/spectrum_mode.h"

#include <string>
#include <vector>

class QTableWidget;

namespace kmrdemo {

struct ChannelTableText {
    int rowCount = 0;                           // including header and unit rows
    std::vector<std::string> header;            // row 0
    std::vector<std::string> units;             // row 1, shown in blue
    std::vector<std::vector<std::string>> rows; // rows 2.., one per channel shown
};

inline constexpr int kChannelTableColumns = 5;

ChannelTableText channelTableText(const ChannelResults &results, int channelCount,
                                  SpectrumMode mode);

// Clears the grid and fills it; the grid's font is "Arial".
void FillChannelTable(QTableWidget &grid, const ChannelTableText &text);

// ResultLabel as the table is filled; languageMode 1 English, 2 Chinese.
std::string resultLabelCaption(const std::string &text8, int languageMode);

} // namespace kmrdemo
