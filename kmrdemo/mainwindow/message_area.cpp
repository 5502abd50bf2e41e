/*
 * Wraps the DisplayInfo text box so that each step can set its font, text colour and text
 * separately. Every setter copies the box's current font or palette, changes one field and sets it
 * back, so what a step leaves alone keeps its earlier value.
 */
#include "mainwindow/message_area.h"

#include "ui/win_color.h"

#include <QTextEdit>

namespace kmrdemo {

void MessageArea::setFontName(const QString &family) {
    QFont font = edit_->font();
    font.setFamily(family);
    edit_->setFont(font);
}

void MessageArea::setFontSize(int pointSize) {
    QFont font = edit_->font();
    font.setPointSize(pointSize);
    edit_->setFont(font);
}

void MessageArea::setColor(std::uint32_t winColor) {
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, fromWinColor(winColor));
    edit_->setPalette(palette);
}

// Each "\r\n" pair becomes one "\n" before the text is set, so "a\r\nb" shows as the two lines "a"
// and "b".
void MessageArea::setText(const QString &text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit_->setPlainText(shown);
}

void MessageArea::show(const QString &fontName, std::uint32_t winColor, const QString &text) {
    setFontName(fontName);
    setColor(winColor);
    setText(text);
}

} // namespace kmrdemo
