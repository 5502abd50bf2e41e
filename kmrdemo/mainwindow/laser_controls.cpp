/*
 * Handles the laser section: the CheckTLS box, the port button, the info button and the emission
 * and sweep toggles. Each handler works through the TlsLink, then enables, disables, paints and
 * retitles controls so that only the next valid steps stay open. setPort must succeed before
 * TLSOnOff and ReadTLSInfo are enabled, and emission must be on before StartStopSweep is. The
 * info, emission and sweep steps run inside guarded, so a thrown std::exception shows a fault box.
 */
#include "mainwindow/laser_controls.h"

#include "laser/event_wait.h"
#include "laser/tls_frame.h"
#include "laser/tls_link.h"
#include "laser/tls_texts.h"
#include "mainwindow/form1_context.h"
#include "mainwindow/widget_state.h"
#include "station_names.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kmrdemo {

using namespace wincolor;

namespace {
// Format 'g' with 7 significant digits, e.g. 1310.5 gives "1310.5" and 1300 gives "1300".
QString nmText(float nm) {
    return QString::number(nm, 'g', 7);
}
} // namespace

// Joins the seven lines with no separator between them, so any line break comes from the field
// texts; mode 2 uses the Chinese headings and date, any other mode the English ones.
QString laserInfoList(const TlsInfoLines &lines, int languageMode) {
    if (languageMode == 2)
        return QStringLiteral("1. 产品型号 (P/N): ") + lines.partNumber +
               QStringLiteral("2. 序 列 号 (S/N): ") + lines.serialNumber +
               QStringLiteral("3. 生产日期 (M/D): ") + lines.dateChinese +
               QStringLiteral("4. 软件版本 (F/R): ") + lines.firmware +
               QStringLiteral("5. 硬件版本 (H/R): ") + lines.hardware +
               QStringLiteral("6. 激光状态 (L/S): ") + lines.laserState +
               QStringLiteral("7. 波长范围 (W/L): ") + lines.wavelengthRange;
    return "1. P/N: " + lines.partNumber + "2. S/N: " + lines.serialNumber +
           "3. M/D: " + lines.dateEnglish + "4. F/R: " + lines.firmware +
           "5. H/R: " + lines.hardware + "6. L/S: " + lines.laserState +
           "7. W/L: " + lines.wavelengthRange;
}

// The handlers are tied to clicked, so the setChecked calls in this file do not set them off
// again.
void LaserControls::connectSignals() {
    Form1Controls &c = ctx_.c;
    QObject::connect(c.CheckTLS, &QCheckBox::clicked, [this] { laserUsedClicked(); });
    QObject::connect(c.SetTLSComPort, &QPushButton::clicked, [this] { setPort(); });
    QObject::connect(c.ReadTLSInfo, &QPushButton::clicked, [this] { showInfo(); });
    QObject::connect(c.TLSOnOff, &QPushButton::clicked, [this] { laserOnOff(); });
    QObject::connect(c.StartStopSweep, &QPushButton::clicked, [this] { sweepStartStop(); });
}

// Unticking CheckTLS only locks the port list and port button; a port already open and the buttons
// it enabled stay as they are.
void LaserControls::laserUsedClicked() {
    const bool used = ctx_.c.CheckTLS->isChecked();
    setEnabled({ctx_.c.SetTLSComPort, ctx_.c.ComboBoxTLSCOM}, used);
}

void LaserControls::setPort() {
    Form1Controls &c = ctx_.c;
    if (!link_.IsPortOpen()) {
        // Drops the "COM" prefix, e.g. "COM7" gives 7; text that does not parse gives 0.
        const int number = c.ComboBoxTLSCOM->currentText().mid(3).trimmed().toInt();
        if (link_.OpenPort(number))
            ctx_.info.show("Arial", kBlue,
                           ctx_.pick("COM Port to TLS is open !", "TLS的COM端口已经打开 !"));
    } else {
        ctx_.info.show("Arial", kRed,
                       ctx_.pick("COM Port to TLS is already open !", "TLS的COM端口已经打开 !"));
    }
    // Checked again after both branches, so a failed OpenPort ends here with the navy button and
    // the fault box.
    if (!link_.IsPortOpen()) {
        paintButton(c.SetTLSComPort, kNavy, kWhite);
        ctx_.faultBox(QStringLiteral(" Error in TLS COM port setting!"));
        return;
    }
    paintButton(c.SetTLSComPort, kLightGreen, kBlack);
    setEnabled({c.TLSOnOff, c.ReadTLSInfo}, true);
    showInfo();
    const float min = ctx_.laser.LaserMinWavelengthNm;
    const float max = ctx_.laser.LaserMaxWavelengthNm;
    c.Text[1]->setText(nmText(min));
    c.Text[2]->setText(nmText(max));
    // The sweep fields take the laser's limits and Text[4] their midpoint, e.g. 1260 and 1360 give
    // 1310.
    c.Text[4]->setText(nmText((min + max) / 2));
}

void LaserControls::showInfo() {
    ctx_.guarded(" Error in reading TLS information!", [this] {
        TlsInfoFields fields;
        link_.ReadTlsInfoFields(fields);
        const int mode = ctx_.laser.LanguageMode;
        // The listing's font follows the language: SimSun for mode 2, Courier New otherwise.
        ctx_.info.setFontName(mode == 2 ? "SimSun" : "Courier New");
        ctx_.info.setColor(kBlue);
        ctx_.info.setFontSize(12);
        ctx_.info.setText(laserInfoList(ctx_.laser.LaserInfoLines, mode));
    });
}

void LaserControls::laserOnOff() {
    ctx_.guarded(" Set TLS On/Off error!", [this] {
        if (ctx_.c.TLSOnOff->isChecked())
            laserOn();
        else
            laserOff();
    });
}

void LaserControls::laserOn() {
    Form1Controls &c = ctx_.c;
    // A port closed by a failed read reaches no laser: "TLS is On" would be untrue.
    if (!link_.IsPortOpen()) {
        // Unchecking keeps the toggle in step with the laser, which was not switched on.
        c.TLSOnOff->setChecked(false);
        ctx_.info.show("Arial", kRed, LaserPortClosedText(ctx_.laser.LanguageMode));
        return;
    }
    link_.SetEmission(true);
    ctx_.info.setColor(kBlack);
    ctx_.info.setText(ctx_.pick("TLS is On", "激光已经打开"));
    c.TLSOnOff->setText(ctx_.pick("Set TLS Off", "关闭TLS"));
    paintButton(c.TLSOnOff, kGreen);
    // With emission on, the sweep settings, the power meter and both direction buttons open, while
    // the modes that sweepOn enables stay locked.
    setEnabled({c.StartStopSweep, c.CheckPowerMeter, c.Text[1], c.Text[2], c.Text[3], c.Reflection,
                c.Transmission},
               true);
    setEnabled({c.CheckAlignMode, c.CheckKMRScanMode, c.CheckRemoveBKG}, false);
    // Marks the direction in force: MeasureDirection 0 selects Reflection, any other value
    // Transmission.
    paintButton(ctx_.state.MeasureDirection == 0 ? c.Reflection : c.Transmission, kSelectedGreen);
}

void LaserControls::laserOff() {
    Form1Controls &c = ctx_.c;
    link_.SetEmission(false);
    ctx_.info.setColor(kBlack);
    ctx_.info.setText(ctx_.pick("TLS is Off", "激光已经关闭"));
    c.TLSOnOff->setText(ctx_.pick("Set TLS On", "打开激光"));
    paintButton(c.TLSOnOff, kSystemButtonFace);
    // Locks every mode and option control and all of Text[1] to Text[8], then resets the sweep
    // toggle to unchecked and disabled.
    setEnabled({c.CheckPowerMeter, c.CheckAlignMode, c.CheckKMRScanMode, c.CheckRemoveBKG,
                c.TakeBackground, c.MeasureSpectrum, c.Reflection, c.Transmission},
               false);
    for (int i = 1; i <= 8; ++i)
        c.Text[i]->setEnabled(false);
    c.StartStopSweep->setChecked(false);
    c.StartStopSweep->setEnabled(false);
    c.StartStopSweep->setText(ctx_.pick("Start TLS Sweep", "开始TLS扫描"));
    paintButton(c.StartStopSweep, kSystemButtonFace);
}

void LaserControls::sweepStartStop() {
    ctx_.guarded(" TLS sweeping failed!", [this] {
        if (ctx_.c.StartStopSweep->isChecked())
            sweepOn();
        else
            sweepOff();
    });
}

void LaserControls::sweepOn() {
    Form1Controls &c = ctx_.c;
    QString reply;
    // The range and speed go to StartSweep as the fields' raw text, and reply receives the laser's
    // answer.
    if (!link_.StartSweep(c.Text[1]->text(), c.Text[2]->text(), c.Text[3]->text(), reply)) {
        // Refused before sending (the reason is in DisplayInfo): the laser is not sweeping.
        c.StartStopSweep->setChecked(false);
        return;
    }
    ctx_.info.setColor(kBlack);
    c.StartStopSweep->setText(ctx_.pick("Stop TLS Sweep", "停止TLS扫描"));
    paintButton(c.StartStopSweep, kGreen);
    // While sweeping, the power meter is unticked and locked; only the align and scan modes open,
    // and measurement and all fields are locked.
    c.CheckPowerMeter->setChecked(false);
    c.CheckPowerMeter->setEnabled(false);
    setEnabled({c.CheckAlignMode, c.CheckKMRScanMode}, true);
    setEnabled({c.CheckRemoveBKG, c.SingleMeasure, c.RepeatMeasure, c.StopKMRScan, c.TakeBackground,
                c.MeasureSpectrum},
               false);
    for (int i = 1; i <= 8; ++i)
        c.Text[i]->setEnabled(false);
    reportStatus(reply);
}

void LaserControls::sweepOff() {
    Form1Controls &c = ctx_.c;
    // The stop reply goes through the same status check as the start reply.
    const QString reply = link_.StopSweep();
    ctx_.info.setColor(kBlack);
    ctx_.info.setText(ctx_.pick("TLS stops sweeping", "TLS停止扫描"));
    c.StartStopSweep->setText(ctx_.pick("Start TLS Sweep", "开始TLS扫描"));
    paintButton(c.StartStopSweep, kSystemButtonFace);
    c.CheckPowerMeter->setEnabled(true);
    // Every mode is unticked and, together with the measurement buttons and Text[4] to Text[8],
    // disabled; only the sweep range and speed fields reopen.
    setChecked({c.CheckAlignMode, c.CheckKMRScanMode, c.CheckRemoveBKG, c.CheckPowerMeter}, false);
    setEnabled({c.CheckAlignMode, c.CheckKMRScanMode, c.CheckRemoveBKG, c.SingleMeasure,
                c.RepeatMeasure, c.StopKMRScan, c.TakeBackground, c.MeasureSpectrum, c.Text[4],
                c.Text[5], c.Text[6], c.Text[7], c.Text[8]},
               false);
    setEnabled({c.Text[1], c.Text[2], c.Text[3]}, true);
    reportStatus(reply);
}

void LaserControls::reportStatus(const QString &reply) {
    // An empty or short reply has no status "0000": it ends in the unknown-code report.
    const QString status = ReplyStatusText(reply);
    // Any status other than 0000 is passed to the link's error-code report.
    if (status != QLatin1String("0000"))
        link_.ShowTlsErrorCode(status);
}

} // namespace kmrdemo
