// Frequency-clock files (".fclk") for modules with an external clock: little-endian, a
// 40-byte header (count, format words 2, 0, 1, 9, five spare words), the line frequencies
// in MHz ascending, then their wavelengths in nm as single floats, descending.
#pragma once

#include "calibration/calibration_content.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kmrsim {

std::vector<uint8_t> encodeFclk(const std::vector<uint32_t> &linesMHz);

// The lines the file lists for this content, across the band with a margin.
std::vector<uint32_t> fclkLinesFor(const CalibrationContent &content);

// Throws std::runtime_error when the file cannot be written.
void writeFclkFile(const std::string &path, const std::vector<uint32_t> &linesMHz);

// Models 2..5 take their frequency clock from outside and need the file.
inline bool usesExternalClock(int modelType) {
    return modelType >= 2 && modelType <= 5;
}

} // namespace kmrsim
