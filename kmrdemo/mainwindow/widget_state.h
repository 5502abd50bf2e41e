// Small helpers the steps use on several controls at once.
#pragma once

#include <cstdint>
#include <initializer_list>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace kmrdemo {

void setEnabled(std::initializer_list<QWidget *> widgets, bool enabled);
// Sets the box or toggle without running its step (only the operator's clicks do).
void setChecked(std::initializer_list<QAbstractButton *> buttons, bool checked);
// Background (and optionally text) colour of a button, in the Windows 0x00BBGGRR form.
void paintButton(QPushButton *button, std::uint32_t background);
void paintButton(QPushButton *button, std::uint32_t background, std::uint32_t text);

} // namespace kmrdemo
