// Colours as the program's design writes them: 0x00BBGGRR (255 is red, 0xFF0000 blue).
// Values with the top bit set (0x8000000F) name system colours; the program uses only the
// button face, which maps to the palette's own button colour.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace kmrdemo {

namespace wincolor {
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x00FF00;
inline constexpr std::uint32_t kBlue = 0xFF0000;
inline constexpr std::uint32_t kMagenta = 0xFF00FF;
inline constexpr std::uint32_t kCyan = 0xFFFF00;
inline constexpr std::uint32_t kNavy = 0x800000;
inline constexpr std::uint32_t kLightGreen = 0xC0FFC0;    // a port that was set
inline constexpr std::uint32_t kSelectedGreen = 0x80FF80; // the chosen direction
inline constexpr std::uint32_t kGrey = 0xE0E0E0;
inline constexpr std::uint32_t kSystemButtonFace = 0x8000000F;
} // namespace wincolor

inline bool isWinSystemColor(std::uint32_t bgr) { return (bgr & 0x80000000u) != 0; }

// A system colour comes from `palette` (the application's when none is given).
inline QColor fromWinColor(std::uint32_t bgr, const QPalette &palette = QPalette()) {
    if (isWinSystemColor(bgr))
        return palette.color(QPalette::Button);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Back to 0x00BBGGRR, for properties that hand the colour out again.
inline std::uint32_t toWinColor(const QColor &c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

} // namespace kmrdemo
