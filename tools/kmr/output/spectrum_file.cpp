/*
 * Reads and writes spectra as CSV or JSON. ReadSpectrumFile loads the whole file, refuses anything
 * over the size cap and picks a parser by the file name through IsJsonPath. Each parser returns a
 * Spectrum whose wavelengths strictly rise and whose two arrays have the same length, or else
 * nullopt with a reason. FormatSpectrumCsv writes the CSV form that ParseSpectrumCsv reads back.
 * It uses FloatText so the numbers round-trip exactly.
 */
#include "output/spectrum_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace kmr {

namespace {

// Files larger than any spectrum (20,001 rows of a few dozen bytes) are not ours.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// Caps CSV data rows at 1,048,576. The JSON parser has no such count and is bounded only by the
// file-size cap.
constexpr size_t kMaxPoints = 1u << 20;

// The cast to unsigned char keeps isspace defined for bytes above 127. Trimming also strips the
// '\r' that CRLF files leave at line ends.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// from_chars accepts neither a leading '+' nor surrounding blanks, so both are removed first. A
// value must use the whole text, so "1550.5x" fails while " +1550.5 " gives 1550.5. Infinities and
// NaNs that from_chars can read are rejected by isfinite.
bool ParseFloat(std::string_view text, float &value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Looks for the first neighbouring pair where the earlier value is >= the later one, so equal
// wavelengths fail. {1, 2, 2} is not rising, while an empty or one-element vector is.
bool Rising(const std::vector<float> &v) {
    return std::adjacent_find(v.begin(), v.end(), std::greater_equal<float>()) == v.end();
}

} // namespace

// to_chars without a format or precision produces the shortest text that parses back to the same
// float. 32 bytes is ample for any float, so the "nan" fallback is only a guard.
std::string FloatText(float value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

std::string FormatSpectrumCsv(const std::vector<HeaderField> &header,
                              std::span<const float> wavelengthNm, std::span<const float> level) {
    std::string text;
    // This is only a capacity guess of about 64 bytes per header line and 24 per row, to avoid
    // repeated growth.
    text.reserve(64 * header.size() + 24 * wavelengthNm.size());
    for (const HeaderField &f : header) {
        text += "# " + f.key + ": ";
        // Line breaks inside a value become spaces so that each field stays on one '#' line, which
        // ParseSpectrumCsv reads back as one field.
        for (char c : f.value)
            text += (c == '\n' || c == '\r') ? ' ' : c;
        text += '\n';
    }
    text += kCsvColumns;
    text += '\n';
    // Only as many rows as the shorter span are written, so neither span is read past its end.
    const size_t n = std::min(wavelengthNm.size(), level.size());
    for (size_t i = 0; i < n; ++i) {
        text += FloatText(wavelengthNm[i]);
        text += ',';
        text += FloatText(level[i]);
        text += '\n';
    }
    return text;
}

std::optional<Spectrum> ParseSpectrumCsv(std::string_view text, std::string &error) {
    Spectrum s;
    bool columnsSeen = false;
    // The counter includes blank and header lines, so an error names the real line of the file.
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line without '\n' is taken whole and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        line = Trim(line);
        if (line.empty())
            continue;
        if (line.front() == '#') {
            line.remove_prefix(1);
            // The split is at the first colon, so a value may itself contain colons. A '#' line
            // with no colon is skipped without becoming a field.
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos)
                s.header.push_back({std::string(Trim(line.substr(0, colon))),
                                    std::string(Trim(line.substr(colon + 1)))});
            continue;
        }
        // The column line is skipped only once. A second copy is parsed as a data row and fails.
        if (!columnsSeen && line == kCsvColumns) {
            columnsSeen = true;
            continue;
        }
        const size_t comma = line.find(',');
        float nm = 0, level = 0;
        if (comma == std::string_view::npos || !ParseFloat(line.substr(0, comma), nm) ||
            !ParseFloat(line.substr(comma + 1), level)) {
            error = "line " + std::to_string(lineNumber) +
                    " is not 'wavelength_nm,level_db' with two numbers";
            return std::nullopt;
        }
        // The check comes before the push, so at most kMaxPoints rows are ever stored.
        if (s.wavelengthNm.size() >= kMaxPoints) {
            error = "more than " + std::to_string(kMaxPoints) + " points";
            return std::nullopt;
        }
        s.wavelengthNm.push_back(nm);
        s.level.push_back(level);
    }
    if (s.wavelengthNm.empty()) {
        error = "no 'wavelength_nm,level_db' rows";
        return std::nullopt;
    }
    if (!Rising(s.wavelengthNm)) {
        error = "the wavelengths do not rise from row to row";
        return std::nullopt;
    }
    return s;
}

std::optional<Spectrum> ParseSpectrumJson(std::string_view text, std::string &error) {
    // With exceptions disabled, a parse error yields a discarded value instead of throwing.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not a JSON document";
        return std::nullopt;
    }
    const auto spectrum = doc.find("spectrum");
    if (!doc.is_object() || spectrum == doc.end() || !spectrum->is_object()) {
        error = "no \"spectrum\" object";
        return std::nullopt;
    }
    Spectrum s;
    for (const auto &[name, target] :
         {std::pair{"wavelength_nm", &s.wavelengthNm}, std::pair{"level_db", &s.level}}) {
        const auto array = spectrum->find(name);
        if (array == spectrum->end() || !array->is_array()) {
            error = std::string("no \"spectrum\".\"") + name + "\" array";
            return std::nullopt;
        }
        for (const auto &v : *array) {
            // Each element is checked as a double before it is narrowed to float.
            if (!v.is_number() || !std::isfinite(v.get<double>())) {
                error = std::string("\"spectrum\".\"") + name + "\" holds something not a number";
                return std::nullopt;
            }
            target->push_back(v.get<float>());
        }
    }
    // Matching lengths are checked only after both arrays are read. An empty wavelength array
    // fails even when level_db is also empty.
    if (s.wavelengthNm.empty() || s.wavelengthNm.size() != s.level.size()) {
        error = "\"wavelength_nm\" and \"level_db\" are empty or of different lengths";
        return std::nullopt;
    }
    if (!Rising(s.wavelengthNm)) {
        error = "the wavelengths do not rise from point to point";
        return std::nullopt;
    }
    if (const auto settings = doc.find("settings"); settings != doc.end() && settings->is_object())
        for (const auto &[key, value] : settings->items())
            s.header.push_back({key, value.is_string() ? value.get<std::string>() : value.dump()});
    return s;
}

bool IsJsonPath(const std::string &path) {
    if (path.size() < 5)
        return false;
    // Only the last five characters are lowercased and compared, so "A.JSON" is read as JSON. A
    // name shorter than five characters is read as CSV.
    std::string tail = path.substr(path.size() - 5);
    for (char &c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".json";
}

std::optional<Spectrum> ReadSpectrumFile(const std::string &path, std::string &error) {
    // Binary mode leaves '\r' in the text, and the CSV parser's trimming removes it.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream content;
    content << f.rdbuf();
    const std::string text = content.str();
    if (text.size() > kMaxFileBytes) {
        error = path + " is too large for a spectrum";
        return std::nullopt;
    }
    auto s = IsJsonPath(path) ? ParseSpectrumJson(text, error) : ParseSpectrumCsv(text, error);
    if (!s)
        error = path + ": " + error;
    return s;
}

} // namespace kmr
