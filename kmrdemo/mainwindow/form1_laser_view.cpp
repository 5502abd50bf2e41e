/*
 * Implements the laser link's view interface on the main window, through the shared context. It
 * sends the link's messages to DisplayInfo and shows critical boxes over the window. It reads the
 * single-wavelength field Text[4], writes the sweep speed into Text[3], and fills, colors or
 * selects in either COM port list. Every method reaches its controls through ctx_.c, so the
 * context must outlive this view.
 */
#include "mainwindow/form1_laser_view.h"

#include "mainwindow/form1_context.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>

namespace kmrdemo {

namespace {
// Maps the link's color names to the window color values that DisplayInfo and fromWinColor take;
// Black, and any value outside the enum, falls through to kBlack.
std::uint32_t winColor(InfoColor color) {
    switch (color) {
    case InfoColor::Blue:
        return wincolor::kBlue;
    case InfoColor::Red:
        return wincolor::kRed;
    case InfoColor::Black:
        break;
    }
    return wincolor::kBlack;
}
} // namespace

void Form1LaserView::ShowInfo(const QString &text, InfoColor color, int pointSize) {
    ctx_.info.setColor(winColor(color));
    // A point size of zero or less keeps the current font size, so a caller can change only the
    // color and the text.
    if (pointSize > 0)
        ctx_.info.setFontSize(pointSize);
    ctx_.info.setText(text);
}

void Form1LaserView::ShowCriticalBox(const QString &title, const QString &text) {
    QMessageBox::critical(ctx_.window, title, text);
}

QString Form1LaserView::SingleWavelengthText() const {
    return ctx_.c.Text[4]->text();
}

void Form1LaserView::SetSweepSpeedText(const QString &text) {
    ctx_.c.Text[3]->setText(text);
}

bool Form1LaserView::LaserUsed() const {
    return ctx_.c.CheckTLS->isChecked();
}

// Any PortList value other than Analyzer selects the laser's list.
QComboBox *Form1LaserView::combo(PortList list) const {
    return list == PortList::Analyzer ? ctx_.c.ComboBoxKMRCOM : ctx_.c.ComboBoxTLSCOM;
}

void Form1LaserView::ClearPortList(PortList list) {
    combo(list)->clear();
}

// Both palette roles get the color, so the entries and the shown choice change together.
void Form1LaserView::SetPortListColor(PortList list, InfoColor color) {
    QComboBox *box = combo(list);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, fromWinColor(winColor(color)));
    palette.setColor(QPalette::ButtonText, fromWinColor(winColor(color)));
    box->setPalette(palette);
}

void Form1LaserView::AddPortEntry(PortList list, const QString &entry) {
    combo(list)->addItem(entry);
}

void Form1LaserView::ShowPortEntry(PortList list, const QString &entry) {
    QComboBox *box = combo(list);
    // An entry missing from the list makes findText return -1, and the current choice then stays
    // as it was.
    const int index = box->findText(entry);
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace kmrdemo
