/*
 * Ties the measurement-setting controls to handlers that keep the power meter, align and device
 * scan boxes exclusive and enable only the controls each mode uses. Each handler reads the clicked
 * box's new state and writes shared values into ctx_.state. It then switches the other boxes with
 * setChecked, which does not emit clicked, so their handlers do not run. Enabling after a mode is
 * left is therefore done only by the handler of the box the operator clicked.
 */
#include "mainwindow/mode_controls.h"

#include "mainwindow/form1_context.h"
#include "mainwindow/widget_state.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kmrdemo {

using namespace wincolor;

// Every handler hangs on clicked rather than toggled, so only the operator's clicks run them.
void ModeControls::connectSignals() {
    Form1Controls &c = ctx_.c;
    QObject::connect(c.Reflection, &QPushButton::clicked, [this] { chooseDirection(0); });
    QObject::connect(c.Transmission, &QPushButton::clicked, [this] { chooseDirection(1); });
    QObject::connect(c.CheckPowerMeter, &QCheckBox::clicked, [this] { powerMeterClicked(); });
    QObject::connect(c.CheckAlignMode, &QCheckBox::clicked, [this] { alignModeClicked(); });
    QObject::connect(c.CheckKMRScanMode, &QCheckBox::clicked, [this] { deviceModeClicked(); });
    QObject::connect(c.TakeBackground, &QRadioButton::clicked, [this] { takeBackgroundChosen(); });
    QObject::connect(c.MeasureSpectrum, &QRadioButton::clicked,
                     [this] { measureSpectrumChosen(); });
    QObject::connect(c.BasePower, &QCheckBox::clicked, [this] { basePowerClicked(); });
    QObject::connect(c.Ref0Power, &QCheckBox::clicked, [this] { ref0PowerClicked(); });
}

// For example, "2. Channel #2" gives 1. An entry whose first character is not a digit reads as 0,
// which gives -1.
void ModeControls::readChannelIndex() {
    // The first character of the entry ("1. Channel #1") as a number, minus 1.
    ctx_.state.ChannelIndex = ctx_.c.ChannelID->currentText().left(1).toInt() - 1;
}

// Stores the direction as given, paints the chosen button green and the other grey; any value
// other than 0 paints as transmission.
void ModeControls::chooseDirection(int direction) {
    Form1Controls &c = ctx_.c;
    ctx_.state.MeasureDirection = static_cast<int16_t>(direction);
    paintButton(direction == 0 ? c.Reflection : c.Transmission, kSelectedGreen);
    paintButton(direction == 0 ? c.Transmission : c.Reflection, kGrey);
}

// Checking the box refreshes the channel index, unchecks the other modes and the sweep toggle, and
// leaves only Text[4], Text[5] and the two measure buttons usable.
void ModeControls::powerMeterClicked() {
    Form1Controls &c = ctx_.c;
    if (c.CheckPowerMeter->isChecked()) {
        readChannelIndex();
        setChecked({c.CheckAlignMode, c.CheckKMRScanMode, c.StartStopSweep}, false);
        setEnabled({c.Text[4], c.Text[5], c.SingleMeasure, c.RepeatMeasure}, true);
        setEnabled({c.CheckAlignMode, c.CheckKMRScanMode, c.CheckRemoveBKG, c.TakeBackground,
                    c.MeasureSpectrum, c.Text[1], c.Text[2], c.Text[3], c.Text[6], c.Text[7],
                    c.Text[8], c.StopKMRScan, c.StartStopSweep},
                   false);
    } else {
        // Unchecking disables Text[4] and the measure buttons but leaves Text[5] enabled. It
        // re-enables the sweep toggle without looking at CheckTLS, and does not re-enable the
        // other mode boxes.
        setEnabled({c.Text[4], c.SingleMeasure, c.RepeatMeasure}, false);
        c.StartStopSweep->setEnabled(true);
    }
}

void ModeControls::alignModeClicked() {
    Form1Controls &c = ctx_.c;
    if (c.CheckAlignMode->isChecked()) {
        // Entering a mode restarts MeasureCount and runs the language step before the controls
        // change.
        ctx_.state.MeasureCount = 0;
        ctx_.language.run();
        readChannelIndex();
        setChecked({c.CheckPowerMeter, c.CheckKMRScanMode}, false);
        setEnabled({c.Text[8], c.SingleMeasure, c.RepeatMeasure}, true);
        setEnabled({c.CheckPowerMeter, c.CheckKMRScanMode, c.CheckRemoveBKG, c.TakeBackground,
                    c.MeasureSpectrum, c.StopKMRScan, c.StartStopSweep, c.Text[1], c.Text[2],
                    c.Text[3], c.Text[4], c.Text[5], c.Text[6], c.Text[7]},
                   false);
    } else {
        // Only the device-mode box comes back here; the power meter box stays disabled, and the
        // sweep toggle returns only when CheckTLS is checked.
        c.CheckKMRScanMode->setEnabled(true);
        setEnabled({c.Text[8], c.SingleMeasure, c.RepeatMeasure}, false);
        if (c.CheckTLS->isChecked())
            c.StartStopSweep->setEnabled(true);
    }
}

void ModeControls::deviceModeClicked() {
    Form1Controls &c = ctx_.c;
    if (c.CheckKMRScanMode->isChecked()) {
        ctx_.state.MeasureCount = 0;
        ctx_.language.run();
        readChannelIndex();
        setChecked({c.CheckPowerMeter, c.CheckAlignMode}, false);
        setEnabled({c.TakeBackground, c.MeasureSpectrum, c.Text[6], c.Text[7], c.Text[8],
                    c.SingleMeasure, c.RepeatMeasure},
                   true);
        // Background removal is offered only once a background spectrum is stored (BackgroundTaken
        // 1).
        if (ctx_.state.BackgroundTaken == 1)
            c.CheckRemoveBKG->setEnabled(true);
        setEnabled({c.CheckPowerMeter, c.CheckAlignMode, c.StopKMRScan, c.StartStopSweep}, false);
    } else {
        // Leaving device mode clears background removal along with the other modes. Align mode
        // becomes usable again, while the power meter box stays disabled.
        setChecked({c.CheckPowerMeter, c.CheckAlignMode, c.CheckRemoveBKG}, false);
        c.CheckAlignMode->setEnabled(true);
        setEnabled({c.CheckPowerMeter, c.CheckRemoveBKG, c.TakeBackground, c.MeasureSpectrum,
                    c.SingleMeasure, c.RepeatMeasure, c.StopKMRScan, c.Text[6], c.Text[7],
                    c.Text[8]},
                   false);
        if (c.CheckTLS->isChecked())
            c.StartStopSweep->setEnabled(true);
    }
}

// TakeBackground clears and locks background removal; choosing MeasureSpectrum unlocks it again
// only if a background is stored.
void ModeControls::takeBackgroundChosen() {
    setChecked({ctx_.c.CheckRemoveBKG}, false);
    ctx_.c.CheckRemoveBKG->setEnabled(false);
}

void ModeControls::measureSpectrumChosen() {
    if (ctx_.state.BackgroundTaken == 1)
        ctx_.c.CheckRemoveBKG->setEnabled(true);
}

// BasePower and Ref0Power exclude each other: clicking one unchecks the other without running that
// box's handler.
void ModeControls::basePowerClicked() {
    ctx_.c.Ref0Power->setChecked(false);
}

void ModeControls::ref0PowerClicked() {
    ctx_.c.BasePower->setChecked(false);
}

} // namespace kmrdemo
