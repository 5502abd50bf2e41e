// The two workbooks of the results window, written as .xlsx files: the channel table
// (sheet "KMRData") and the spectrum (sheet "Spectrum"), in Courier New 12 with the column
// widths and centring of the original spreadsheets. Each value is stored as the number its
// formatted text shows ("0.000", "0.0000"). A workbook is written under a temporary name
// and renamed into place, so a failed save leaves no half-written file and keeps an
// earlier file of that name.
#pragma once

#include "measure/spectrum_analysis.h"
#include "results/save_status.h"
#include "results/spectrum_mode.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace kmrdemo {

// ChannelCount rows: number, centre nm, centre THz, bandwidth nm, level; channels with a
// centre at or below 1 nm are left out and their rows stay at the end as zeros.
std::vector<std::array<double, 5>> analysisTable(const ChannelResults &results, int channelCount);

SaveStatus SaveAnalysisWorkbook(const std::string &path, const ChannelResults &results,
                                int channelCount);

SaveStatus SaveSpectrumWorkbook(const std::string &path, std::span<const float> wavelength,
                                std::span<const float> level, SpectrumMode mode);

} // namespace kmrdemo
