// Spectrum files: CSV with a '#' header of "key: value" lines, a column line and
// `wavelength_nm,level_db` rows; or a JSON document whose "spectrum" holds the two arrays.
// Numbers are written in the shortest form that reads back to the same float, so a file
// analysed again gives the very rows the measurement gave.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kmr {

struct HeaderField {
    std::string key, value;
};

struct Spectrum {
    std::vector<float> wavelengthNm;
    std::vector<float> level;
    std::vector<HeaderField> header; // CSV: the '#' lines; JSON: the "settings" members
};

inline constexpr char kCsvColumns[] = "wavelength_nm,level_db";

std::string FormatSpectrumCsv(const std::vector<HeaderField> &header,
                              std::span<const float> wavelengthNm, std::span<const float> level);
// The shortest text that reads back to the same float ("1550.123", "-0.5").
std::string FloatText(float value);

// nullopt with a one-line reason naming the line or member at fault.
std::optional<Spectrum> ParseSpectrumCsv(std::string_view text, std::string &error);
std::optional<Spectrum> ParseSpectrumJson(std::string_view text, std::string &error);
// By the name: ".json" (any case) is JSON, anything else CSV.
bool IsJsonPath(const std::string &path);
std::optional<Spectrum> ReadSpectrumFile(const std::string &path, std::string &error);

} // namespace kmr
