/*
 * Applies one enabled state, one checked state or one palette colour to several controls. The
 * paintButton overloads copy the button's palette, set the Button role, and for the second
 * overload also ButtonText, from a Windows colour, then set it back.
 */
#include "mainwindow/widget_state.h"

#include "ui/win_color.h"

#include <QAbstractButton>
#include <QPushButton>

namespace kmrdemo {

void setEnabled(std::initializer_list<QWidget *> widgets, bool enabled) {
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

// QAbstractButton::setChecked emits toggled but not clicked.
void setChecked(std::initializer_list<QAbstractButton *> buttons, bool checked) {
    for (QAbstractButton *b : buttons)
        b->setChecked(checked);
}

void paintButton(QPushButton *button, std::uint32_t background) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, fromWinColor(background));
    button->setPalette(palette);
}

void paintButton(QPushButton *button, std::uint32_t background, std::uint32_t text) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, fromWinColor(background));
    palette.setColor(QPalette::ButtonText, fromWinColor(text));
    button->setPalette(palette);
}

} // namespace kmrdemo
