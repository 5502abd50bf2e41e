/*
 * Builds the external-clock file: fclkLinesFor chooses the lines, encodeFclk packs them behind the
 * 40-byte header, and writeFclkFile saves the bytes.
 */
#include "calibration/fclk_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kmrsim {

namespace {

void putLe32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<uint8_t> encodeFclk(const std::vector<uint32_t> &linesMHz) {
    std::vector<uint8_t> out;
    // Forty header bytes, plus four for each frequency and four for each wavelength.
    out.reserve(40 + 8 * linesMHz.size());
    putLe32(out, static_cast<uint32_t>(linesMHz.size()));
    for (uint32_t w : {2u, 0u, 1u, 9u, 0u, 0u, 0u, 0u, 0u})
        putLe32(out, w);
    for (uint32_t f : linesMHz)
        putLe32(out, f);
    for (uint32_t f : linesMHz) {
        // Wavelength from frequency as kLightNmMHz / f, narrowed to single precision for the file.
        float nm = static_cast<float>(kLightNmMHz / static_cast<double>(f));
        uint32_t bits;
        std::memcpy(&bits, &nm, sizeof bits);
        putLe32(out, bits);
    }
    return out;
}

std::vector<uint32_t> fclkLinesFor(const CalibrationContent &content) {
    // A table clock's file lists exactly the table: the reader converts with it.
    if (content.clockKind == 2)
        return content.clockTableMHz;
    // The band is widened by 2 nm on each side and turned into frequencies; the longer wavelength
    // gives the lower bound.
    const double lo = kLightNmMHz / (kCalBandStopNm + 2.0);
    const double hi = kLightNmMHz / (kCalBandStartNm - 2.0);
    std::vector<uint32_t> lines;
    // Lines up to 60,000 MHz beyond either bound are kept, so the file reaches a little past the
    // widened band.
    for (uint32_t f : clockLinesMHz(content, lo, hi))
        if (f + 60000.0 >= lo && f <= hi + 60000.0)
            lines.push_back(f);
    return lines;
}

void writeFclkFile(const std::string &path, const std::vector<uint32_t> &linesMHz) {
    std::vector<uint8_t> bytes = encodeFclk(linesMHz);
    // Truncates any earlier file; the bytes are already encoded before it is opened.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    f.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

} // namespace kmrsim
