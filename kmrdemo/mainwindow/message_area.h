// DisplayInfo as the handlers use it: each step replaces the whole text and sets the text
// colour, font name and size it needs; what a step does not set stays as it was.
#pragma once

#include <QString>

#include <cstdint>

class QTextEdit;

namespace kmrdemo {

class MessageArea {
public:
    explicit MessageArea(QTextEdit *displayInfo) : edit_(displayInfo) {}

    void setFontName(const QString &family);
    void setFontSize(int pointSize);
    void setColor(std::uint32_t winColor); // 0x00BBGGRR
    // CR LF line ends are shown as line breaks.
    void setText(const QString &text);

    // The usual step: font name, colour, text.
    void show(const QString &fontName, std::uint32_t winColor, const QString &text);

private:
    QTextEdit *edit_;
};

} // namespace kmrdemo
