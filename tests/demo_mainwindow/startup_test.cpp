// Start-up: the welcome text, the disabled set and the port lists from discovery.
#include "window_fixture.h"

#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace kmrtest {
namespace {

using namespace kmrdemo::wincolor;

// Reads every item in order, so a whole list can be compared with one equality.
QStringList entries(const QComboBox *box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Thirty entries, COM1 to COM30.
QStringList com1To30() {
    QStringList list;
    for (int i = 1; i <= 30; ++i)
        list << QStringLiteral("COM%1").arg(i);
    return list;
}

// An empty COM folder means no port answers discovery, so both lists keep their design-time 30
// entries and their preset choices of COM6 and COM7.
TEST_F(WindowTest, StartUpWithoutDevicesKeepsTheDesignTimeLists) {
    startWithoutDevices();
    EXPECT_EQ(info(), "Welcome to use KMR\n");
    EXPECT_EQ(infoColor(), fromWin(kRed));
    EXPECT_EQ(c().DisplayInfo->font().family(), "Arial");
    EXPECT_EQ(ctx().laser.LanguageMode, 1);
    EXPECT_EQ(ctx().state.MeasureDirection, 1);
    EXPECT_TRUE(c().CheckTLS->isChecked());
    EXPECT_EQ(c().ComboBoxKMRCOM->currentText(), "COM6");
    EXPECT_EQ(c().ComboBoxTLSCOM->currentText(), "COM7");
    EXPECT_EQ(entries(c().ComboBoxKMRCOM), com1To30());
    EXPECT_EQ(entries(c().ComboBoxTLSCOM), com1To30());
    // Discovery runs with 100 ms time-outs; afterwards replies get 10 s.
    EXPECT_EQ(ctx().laser.ReplyTimeoutMs, 10000);
    // The streamed message is evaluated only when the check fails, that is when the vector is not
    // empty, so front() always has an element to read.
    EXPECT_TRUE(libraryReports.empty()) << libraryReports.front().toStdString();
}

TEST_F(WindowTest, StartUpDisablesAllButTheSetUpControls) {
    startWithoutDevices();
    const auto &k = c();
    const std::vector<QWidget *> disabled = {
        k.CheckPowerMeter, k.CheckAlignMode, k.CheckKMRScanMode, k.CheckRemoveBKG, k.TakeBackground,
        k.MeasureSpectrum, k.Text[1],        k.Text[2],          k.Text[3],        k.Text[4],
        k.Text[5],         k.Text[6],        k.Text[7],          k.Text[8],        k.TLSOnOff,
        k.StartStopSweep,  k.SingleMeasure,  k.RepeatMeasure,    k.ReadKMRInfo,    k.ReadTLSInfo,
        k.StopKMRScan,     k.Reflection,     k.Transmission};
    for (QWidget *w : disabled)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    const std::vector<QWidget *> usable = {k.ComboBoxKMRCOM, k.SetKMRComPort,  k.SetConnection,
                                           k.CheckTLS,       k.ComboBoxTLSCOM, k.SetTLSComPort,
                                           k.LanguageButton, k.CloseExit,      k.ChannelID};
    for (QWidget *w : usable)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Design-time contents of the fields.
    const char *texts[] = {"", "1260", "1340", "100", "1300", "0.000", "1", "20001", "-3.0"};
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(k.Text[i]->text(), texts[i]) << "Text" << i;
    EXPECT_EQ(k.ChannelID->currentText(), "1. Channel #1");
}

// When only ports 3 and 5 answer, each list shrinks to that single port, which also becomes the
// selection; the analyzer list's text additionally turns blue.
TEST_F(WindowTest, DiscoveryListsTheAnalyzerAndTheLaserWhereTheyAnswer) {
    startWithSim({"--module-port", "3", "--laser-port", "5"});
    EXPECT_EQ(entries(c().ComboBoxKMRCOM), QStringList{"COM3"});
    EXPECT_EQ(c().ComboBoxKMRCOM->currentText(), "COM3");
    EXPECT_EQ(c().ComboBoxKMRCOM->palette().color(QPalette::Text), fromWin(kBlue));
    EXPECT_EQ(entries(c().ComboBoxTLSCOM), QStringList{"COM5"});
    EXPECT_EQ(c().ComboBoxTLSCOM->currentText(), "COM5");
    // The welcome text is not replaced by discovery.
    EXPECT_EQ(info(), "Welcome to use KMR\n");
}

} // namespace
} // namespace kmrtest
