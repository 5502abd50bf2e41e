/*
 * The analyzer module's buttons, run as steps on the shared Form1Context. setPort asks the library
 * for a handle from the chosen COM entry and stores it in the shared state. connectAnalyzer
 * connects with that handle and then shows the module's information, and stopScan stops a running
 * scan. The steps are meant to run in that order: the connect button is enabled only once a handle
 * above 1000 comes back, and the information button only after a successful connection. Every step
 * except stopScan runs inside ctx_.guarded with its own error text.
 */
#include "mainwindow/analyzer_controls.h"

#include "library/module_identity.h"
#include "mainwindow/form1_context.h"
#include "mainwindow/widget_state.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kmrdemo {

using namespace wincolor;

namespace {

// Characters of a text field with the zero bytes removed.
QString fieldText(const unsigned char *bytes, int size) {
    // Each nonzero byte becomes one character with the same code. Zeros anywhere are dropped, not
    // only trailing ones, so {'A',0,'B'} gives "AB".
    QString text;
    for (int i = 0; i < size; ++i)
        if (bytes[i] != 0)
            text += QChar(bytes[i]);
    return text;
}

// The number after "COM" (from the fourth character on); 0 when there is none.
int portNumber(const QString &entry) {
    // For "COM12", mid(3) is "12", which gives 12. "COM" alone or a non-numeric tail gives 0,
    // because toInt returns 0 when it fails.
    return entry.mid(3).trimmed().toInt();
}

} // namespace

bool bandRange(const QString &code, QString &start, QString &stop) {
    int startNm = 0, stopNm = 0;
    // BandOfCode fills in the nm limits. For an unknown code, start and stop are left as the
    // caller passed them.
    if (!BandOfCode(code.toStdString(), startNm, stopNm))
        return false;
    start = QString::number(startNm);
    stop = QString::number(stopNm);
    return true;
}

QString analyzerInfoList(const char (&version)[9], const unsigned char (&info)[151]) {
    // The decoder reads the buffer through its own array type of kModuleInfoBytes bytes,
    // reinterpreted from the 151-byte parameter.
    const ModuleIdentity id =
        DecodeModuleInfo(reinterpret_cast<const unsigned char(&)[kModuleInfoBytes]>(info));
    const auto text = [](const std::string &field) { return QString::fromLatin1(field); };
    const QString crlf = QStringLiteral("\r\n");
    // Only the first 8 version bytes are read, so the ninth byte never appears. The temperature is
    // shown with up to 7 significant digits, followed by a degree sign.
    return "0. Lib: " + fieldText(reinterpret_cast<const unsigned char *>(version), 8) + crlf +
           "1. P/N: " + text(id.partNumber) + crlf + "2. S/N: " + text(id.serialNumber) + crlf +
           "3. M/D: " + text(id.date) + crlf + "4. F/V: " + text(id.firmware) + crlf +
           "5. H/V: " + text(id.hardware) + crlf +
           "6. T =  " + QString::number(static_cast<float>(id.temperatureC), 'g', 7) + " " +
           QChar(0x00B0) + "C";
}

void AnalyzerControls::connectSignals() {
    Form1Controls &c = ctx_.c;
    QObject::connect(c.SetKMRComPort, &QPushButton::clicked, [this] { setPort(); });
    QObject::connect(c.SetConnection, &QPushButton::clicked, [this] { connectAnalyzer(); });
    QObject::connect(c.ReadKMRInfo, &QPushButton::clicked, [this] { showInfo(); });
    QObject::connect(c.StopKMRScan, &QPushButton::clicked, [this] { stopScan(); });
}

void AnalyzerControls::setPort() {
    ctx_.guarded(" Error in KMR COM port setting!", [this] {
        Form1Controls &c = ctx_.c;
        // The COM number is passed less one, so COM1 becomes port 0. An entry without a number
        // gives -1.
        const int handle =
            ctx_.library.Initialize_Port(portNumber(c.ComboBoxKMRCOM->currentText()) - 1);
        ctx_.state.AnalyzerHandle = handle;
        // A handle of exactly 1000 shows neither message and leaves the connect button as it was.
        // The port button is painted light green whatever the handle.
        if (handle < 1000) {
            ctx_.info.show("Arial", kRed,
                           ctx_.pick("KMR COM port set failed \r\nPlease check KMR COM port",
                                     "KMR COM端口设置失败 \r\n请检查KMR COM端口"));
        }
        if (handle > 1000) {
            ctx_.info.show("Arial", kBlue,
                           ctx_.pick("KMR COM port set successfully\r\nHandle = ",
                                     "KMR COM端口设置成功\r\nHandle = ") +
                               QString::number(handle));
            c.SetConnection->setEnabled(true);
        }
        paintButton(c.SetKMRComPort, kLightGreen);
    });
}

void AnalyzerControls::connectAnalyzer() {
    ctx_.guarded(" Error in KMR connection!", [this] {
        Form1Controls &c = ctx_.c;
        // Any result other than 1 counts as failure and leaves AnalyzerConnected and the enabled
        // controls unchanged.
        if (ctx_.library.Initialize_Connection(ctx_.state.AnalyzerHandle) != 1) {
            ctx_.info.show("Arial", kRed,
                           ctx_.pick("KMR connection failed\r\nPlease connect KMR",
                                     "KMR连接失败\r\n请重新连接KMR"));
            return;
        }
        ctx_.state.AnalyzerConnected = 1;
        c.SetConnection->setText(ctx_.pick("KMR Connected", "KMR连接完成"));
        paintButton(c.SetConnection, kGreen);
        c.ReadKMRInfo->setEnabled(true);
        ctx_.info.show("Arial", kBlue, ctx_.pick("KMR is connected", "KMR已经连接"));
        // ReadKMRInfo is enabled before this first read, so the operator can repeat it later.
        showInfo();
        // With CheckTLS checked the step ends here, leaving the wavelength fields, the laser port
        // controls and the mode boxes untouched.
        if (c.CheckTLS->isChecked())
            return;
        // No laser: the sweep comes from the module's band and the sweep-free modes are
        // offered at once.
        applyBand();
        setEnabled({c.SetTLSComPort, c.ComboBoxTLSCOM}, false);
        setEnabled({c.Transmission, c.Reflection, c.Text[1], c.Text[2], c.Text[3], c.CheckAlignMode,
                    c.CheckKMRScanMode},
                   true);
        c.CheckPowerMeter->setEnabled(false);
        // A MeasureDirection of 0 marks Reflection; any other value marks Transmission.
        paintButton(ctx_.state.MeasureDirection == 0 ? c.Reflection : c.Transmission,
                    kSelectedGreen);
    });
}

void AnalyzerControls::applyBand() {
    // Characters 4 and 5 of the part number found during discovery are the band code, so
    // "KMROB..." gives "OB". For an unknown code the start and stop fields keep their texts.
    const QString code = ctx_.laser.DiscoveredDeviceLines.partNumber.mid(3, 2);
    QString start, stop;
    if (bandRange(code, start, stop)) {
        ctx_.c.Text[1]->setText(start);
        ctx_.c.Text[2]->setText(stop);
    }
}

void AnalyzerControls::showInfo() {
    ctx_.guarded(" Error in reading KMR information!", [this] {
        // Both buffers start zeroed, so any byte the library leaves unwritten reads as zero.
        char version[9] = {};
        ctx_.library.Get_Lib_Version(version);
        unsigned char info[151] = {};
        // Only a result of 1 shows the list. The failure text keeps whatever font name was set
        // before.
        if (ctx_.library.Get_Info(ctx_.state.AnalyzerHandle, info) == 1) {
            ctx_.info.setFontName("Courier New");
            ctx_.info.setFontSize(12);
            ctx_.info.setColor(kBlue);
            ctx_.info.setText(analyzerInfoList(version, info));
        } else {
            ctx_.info.setFontSize(12);
            ctx_.info.setColor(kRed);
            ctx_.info.setText(ctx_.pick("Reading KMR info failed\r\nPlease read again",
                                        "显示KMR信息失败\r\n请重新显示"));
        }
    });
}

void AnalyzerControls::stopScan() {
    Form1Controls &c = ctx_.c;
    const int code = ctx_.library.Stop_Scan(ctx_.state.AnalyzerHandle);
    // Only kStoppedCode (-9) counts as a performed stop. It sets RepeatStop, counts the stop,
    // re-enables the laser toggle and the sweep button, and unchecks repeat measuring. Any other
    // code is shown in red and leaves the state unchanged.
    if (code == kStoppedCode) {
        ctx_.state.RepeatStop = 1;
        ++ctx_.state.ScansStopped;
        setEnabled({c.TLSOnOff, c.StartStopSweep}, true);
        c.RepeatMeasure->setChecked(false);
        showStopConfirmation(ctx_, code);
    } else {
        ctx_.info.show("Arial", kRed,
                       "Stop Scan Code = " + QString::number(code) + "\r\n" +
                           ctx_.pick("Please check status", "请检查状态"));
    }
}

void showStopConfirmation(Form1Context &ctx, int code) {
    ctx.info.show("Arial", kBlue,
                  "Stop Scan Code = " + QString::number(code) + "\r\n" +
                      ctx.pick("Current KMR scan is stopped", "停止当前KMR扫描"));
}

} // namespace kmrdemo
