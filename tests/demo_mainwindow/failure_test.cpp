// Failures of the analyzer and laser steps: what the operator is told, and what is left.
#include "window_fixture.h"

#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace kmrtest {
namespace {

using namespace kmrdemo::wincolor;

TEST_F(WindowTest, ConnectingBeforeAPortWasSetShowsTheFailure) {
    startWithSim();
    click(c().SetConnection);
    // Without a port set first, the handle keeps its start value of 0.
    EXPECT_EQ(ctx().state.AnalyzerHandle, 0);
    EXPECT_EQ(info(), "KMR connection failed\nPlease connect KMR");
    EXPECT_EQ(infoColor(), fromWin(kRed));
    EXPECT_EQ(c().DisplayInfo->font().family(), "Arial");
    EXPECT_FALSE(c().ReadKMRInfo->isEnabled());
    EXPECT_EQ(c().SetConnection->text(), "Set KMR Connection");
}

TEST_F(WindowTest, APortWithoutAnyDeviceFailsAndStillMarksTheButton) {
    // No device answers on any port, so setting COM12 yields handle -1.
    startWithoutDevices();
    c().ComboBoxKMRCOM->setCurrentText("COM12");
    click(c().SetKMRComPort);
    EXPECT_EQ(ctx().state.AnalyzerHandle, -1);
    EXPECT_EQ(info(), "KMR COM port set failed \nPlease check KMR COM port");
    EXPECT_EQ(infoColor(), fromWin(kRed));
    // The button takes the marking colour even though the step failed.
    EXPECT_EQ(buttonColor(c().SetKMRComPort), fromWin(kLightGreen));
}

TEST_F(WindowTest, StopWithoutAValidHandleAsksToCheckTheStatus) {
    startWithSim();
    c().StopKMRScan->setEnabled(true); // reachable only during a scan; the handle is what counts
    click(c().StopKMRScan);
    // The report carries the stop code, -1 here; RepeatStop stays 0 because nothing was stopped.
    EXPECT_EQ(info(), "Stop Scan Code = -1\nPlease check status");
    EXPECT_EQ(infoColor(), fromWin(kRed));
    EXPECT_EQ(ctx().state.RepeatStop, 0);
}

TEST_F(WindowTest, StopOnTheOpenHandleEndsARepeatRun) {
    startWithSim();
    click(c().SetKMRComPort);
    // The simulated analyzer opens as handle 1001, which is the handle stop then acts on.
    ASSERT_EQ(ctx().state.AnalyzerHandle, 1001) << info().toStdString();
    c().StopKMRScan->setEnabled(true);
    c().RepeatMeasure->setChecked(true);
    click(c().StopKMRScan);
    // The streamed message is evaluated only when the assertion fails, and then the vector is
    // non-empty, so front() has an element.
    ASSERT_TRUE(libraryReports.empty())
        << "the library lacks an export: " << libraryReports.front().toStdString();
    // Code -9 counts as a stop: the text turns blue, RepeatStop becomes 1, RepeatMeasure is
    // unticked and the laser toggles are usable again.
    EXPECT_EQ(info(), "Stop Scan Code = -9\nCurrent KMR scan is stopped");
    EXPECT_EQ(infoColor(), fromWin(kBlue));
    EXPECT_EQ(ctx().state.RepeatStop, 1);
    EXPECT_FALSE(c().RepeatMeasure->isChecked());
    EXPECT_TRUE(c().TLSOnOff->isEnabled());
    EXPECT_TRUE(c().StartStopSweep->isEnabled());
}

TEST_F(WindowTest, AnUnopenableLaserPortTurnsNavyAndSaysSo) {
    startWithoutDevices();
    click(c().SetTLSComPort);
    // A failed laser port marks its button navy with white text, unlike the analyzer port's light
    // green.
    EXPECT_EQ(buttonColor(c().SetTLSComPort), fromWin(kNavy));
    EXPECT_EQ(c().SetTLSComPort->palette().color(QPalette::ButtonText), fromWin(kWhite));
    ASSERT_EQ(watcher->boxes().size(), 1u);
    EXPECT_EQ(watcher->boxes()[0].title, " Warning ");
    EXPECT_EQ(watcher->boxes()[0].text, " Error in TLS COM port setting!");
    EXPECT_EQ(watcher->boxes()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(c().TLSOnOff->isEnabled());
}

TEST_F(WindowTest, SweepOutsideTheLasersRangeShowsItsStatusReport) {
    // The simulated laser sweeps at no more than 100, so the 150 put in Text3 below is out of its
    // range.
    startWithSim({"--laser-max-speed", "100"});
    click(c().SetTLSComPort);
    click(c().TLSOnOff);
    c().Text[3]->setText("150"); // faster than this laser sweeps
    click(c().StartStopSweep);
    EXPECT_TRUE(info().contains("  Error Code = 0002")) << info().toStdString();
    EXPECT_TRUE(info().endsWith("  TLS received data is Out-Of-Range.")) << info().toStdString();
    EXPECT_EQ(infoColor(), fromWin(kRed));
    // The toggle keeps its new position: the window shows a sweep.
    EXPECT_TRUE(c().StartStopSweep->isChecked());
}

TEST_F(WindowTest, ASilentLaserEndsTheSweepStopInTheUnknownCodeReport) {
    startWithSim();
    click(c().SetTLSComPort);
    click(c().TLSOnOff);
    click(c().StartStopSweep);
    ctx().laser.ReplyTimeoutMs = 300; // keep the test short
    sim->stop();                      // the laser goes away: no reply
    click(c().StartStopSweep);
    EXPECT_TRUE(info().contains("  Unknown error code.")) << info().toStdString();
    EXPECT_EQ(infoColor(), fromWin(kRed));
    // Even after an unknown code, the sweep toggle reads Start again and the power meter becomes
    // usable.
    EXPECT_EQ(c().StartStopSweep->text(), "Start TLS Sweep");
    EXPECT_TRUE(c().CheckPowerMeter->isEnabled());
}

TEST_F(WindowTest, LaserStepsOnAClosedLaserPortSayWhy) {
    startWithSim();
    struct StepCase {
        const char *name;
        bool chinese;
        const char *firstLine;
    };
    const StepCase steps[] = {{"TLSOnOff", false, "COM Port to TLS is closed !"},
                              {"StartStopSweep", false, "COM Port to TLS is closed !"},
                              {"TLSOnOff", true, "TLS的COM端口已关闭 !"},
                              {"StartStopSweep", true, "TLS的COM端口已关闭 !"}};
    // Each toggle is tried in both languages; only the first line of the report differs between
    // them.
    for (const StepCase &k : steps) {
        SCOPED_TRACE(std::string(k.name) + (k.chinese ? " Chinese" : ""));
        // Brings the language button to the wanted position, whatever the previous round left.
        clickTo(c().LanguageButton, k.chinese);
        click(c().SetTLSComPort); // opens it again
        auto *toggle = form->findChild<QPushButton *>(k.name);
        // For TLSOnOff the laser is left off, so the click tries to switch it on; for the sweep
        // the laser is switched on first.
        clickTo(c().TLSOnOff, toggle != c().TLSOnOff); // the sweep needs the laser on
        // As after a read during which the laser went away: the link closed its port.
        form->laserLink().ClosePort();
        // Resets the information box in black, so the checks see only this click's report.
        ctx().info.show("Arial", kBlack, QString());
        click(toggle);
        EXPECT_TRUE(info().startsWith(QString::fromUtf8(k.firstLine))) << info().toStdString();
        EXPECT_EQ(infoColor(), fromWin(kRed));
        // With the port closed, the toggle is left up.
        EXPECT_FALSE(toggle->isChecked());
    }
}

} // namespace
} // namespace kmrtest
