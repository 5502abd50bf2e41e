// The guided sequence: each step's text, colours, captions and the controls it enables.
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

// Checks each widget against the one expected state and streams its object name on failure, so the
// message names the control that is wrong; an empty list checks nothing.
void expectEnabled(std::initializer_list<QWidget *> widgets, bool enabled) {
    for (QWidget *w : widgets)
        EXPECT_EQ(w->isEnabled(), enabled) << w->objectName().toStdString();
}

// The simulator is started with a fixed temperature and serial so the connection text can be
// compared line by line; the port step must succeed first, since the connection button is only
// checked as enabled after it.
TEST_F(WindowTest, AnalyzerPortThenConnectionShowsTheModuleInformation) {
    startWithSim({"--temperature", "27.1", "--serial", "SIM-0042"});
    click(c().SetKMRComPort);
    EXPECT_EQ(info(), "KMR COM port set successfully\nHandle = 1001");
    EXPECT_EQ(infoColor(), fromWin(kBlue));
    EXPECT_EQ(ctx().state.AnalyzerHandle, 1001);
    EXPECT_EQ(buttonColor(c().SetKMRComPort), fromWin(kLightGreen));
    EXPECT_TRUE(c().SetConnection->isEnabled());

    click(c().SetConnection);
    // ASSERT ends the case here because every check below reads the module text, and a failed
    // connection would make them all fail for the same reason.
    ASSERT_TRUE(info().startsWith("0. Lib: "))
        << "the library cannot connect to kmrsim: " << info().toStdString();
    EXPECT_EQ(c().SetConnection->text(), "KMR Connected");
    EXPECT_EQ(buttonColor(c().SetConnection), fromWin(kGreen));
    EXPECT_TRUE(c().ReadKMRInfo->isEnabled());
    const QStringList lines = info().split('\n');
    // The text has seven lines numbered 0 to 6; the part number is checked by prefix only, while
    // the serial and temperature come straight from the simulator options.
    ASSERT_EQ(lines.size(), 7) << info().toStdString();
    EXPECT_EQ(lines[0], "0. Lib: 10.03.0C");
    EXPECT_TRUE(lines[1].startsWith("1. P/N: KMRCB-")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "2. S/N: SIM-0042");
    // The expected line has two spaces after "=", so the padding in front of the value is part of
    // what is checked, not just the number 27.1.
    EXPECT_EQ(lines[6], QString::fromUtf8("6. T =  27.1 °C"));
    EXPECT_EQ(c().DisplayInfo->font().family(), "Courier New");
    EXPECT_EQ(c().DisplayInfo->font().pointSize(), 12);
    EXPECT_EQ(infoColor(), fromWin(kBlue));
    // With a laser in use the band is not applied and the laser controls stay.
    EXPECT_EQ(c().Text[1]->text(), "1260");
    // The laser port controls stay enabled while the mode boxes stay disabled, because CheckTLS is
    // still ticked at start-up.
    expectEnabled({c().SetTLSComPort, c().ComboBoxTLSCOM}, true);
    expectEnabled({c().CheckAlignMode, c().CheckKMRScanMode, c().Reflection}, false);
}

// Unticking CheckTLS before connecting turns this into the no-laser path; the OB band then gives
// 1260 and 1340, the same pair bandRange returns for "OB" below.
TEST_F(WindowTest, WithoutLaserConnectingOffersTheSweepFreeModesInTheModulesBand) {
    startWithSim({"--no-laser", "--band", "OB"});
    click(c().CheckTLS); // unticked: no laser
    expectEnabled({c().SetTLSComPort, c().ComboBoxTLSCOM}, false);
    ASSERT_TRUE(setPortAndConnect())
        << "the library cannot connect to kmrsim: " << info().toStdString();
    EXPECT_EQ(c().Text[1]->text(), "1260");
    EXPECT_EQ(c().Text[2]->text(), "1340");
    expectEnabled({c().Reflection, c().Transmission, c().Text[1], c().Text[2], c().Text[3],
                   c().CheckAlignMode, c().CheckKMRScanMode},
                  true);
    expectEnabled({c().CheckPowerMeter, c().SetTLSComPort, c().ComboBoxTLSCOM}, false);
    // Transmission starts selected because MeasureDirection is 1 after start-up.
    EXPECT_EQ(buttonColor(c().Transmission), fromWin(kSelectedGreen));

    click(c().Reflection);
    // Reflection sets the direction to 0 and swaps the two button colours, so exactly one of them
    // shows as selected.
    EXPECT_EQ(ctx().state.MeasureDirection, 0);
    EXPECT_EQ(buttonColor(c().Reflection), fromWin(kSelectedGreen));
    EXPECT_EQ(buttonColor(c().Transmission), fromWin(kGrey));

    // Without a laser the sweep toggle stays out of reach when a mode box is left.
    click(c().CheckAlignMode);
    // The second click unticks the box again; with no laser the sweep toggle must not come back,
    // while the other mode box becomes usable again.
    click(c().CheckAlignMode);
    EXPECT_FALSE(c().StartStopSweep->isEnabled());
    EXPECT_TRUE(c().CheckKMRScanMode->isEnabled());
}

// Each band code maps to a start and stop pair of strings; an unknown code returns false and
// leaves both outputs untouched, so start keeps its "x".
TEST_F(WindowTest, BandCodesSetTheSweepRange) {
    struct Case {
        const char *code, *start, *stop;
    };
    const Case cases[] = {{"OB", "1260", "1340"}, {"EB", "1350", "1450"}, {"SB", "1450", "1530"},
                          {"CB", "1520", "1570"}, {"LB", "1570", "1610"}, {"OE", "1260", "1450"},
                          {"FB", "1250", "1650"}};
    for (const Case &k : cases) {
        QString start, stop;
        ASSERT_TRUE(kmrdemo::bandRange(k.code, start, stop)) << k.code;
        EXPECT_EQ(start, k.start);
        EXPECT_EQ(stop, k.stop);
    }
    QString start = "x", stop = "y";
    EXPECT_FALSE(kmrdemo::bandRange("XB", start, stop));
    EXPECT_EQ(start, "x");
}

// Bytes 70 and 71 hold the temperature high byte first: 0x01 * 256 + 0x0F = 271 tenths, shown as
// 27.1. The nine part-number bytes are followed by zeros, which must not reach the text.
TEST_F(WindowTest, ModuleTemperatureIsShownInTenthsOfADegree) {
    char version[9] = "10.03.0C";
    unsigned char block[151] = {};
    block[70] = 0x01;
    block[71] = 0x0F; // 271
    const char pn[] = "KMRCB-100";
    std::copy(pn, pn + 9, block);
    const QStringList lines = kmrdemo::analyzerInfoList(version, block).split("\r\n");
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1], "1. P/N: KMRCB-100"); // zero padding dropped
    EXPECT_EQ(lines[6], QString::fromUtf8("6. T =  27.1 °C"));
}

// With a laser range of 1500 to 1630 the window fills Text[1] and Text[2] with the ends and
// Text[4] with 1565, which is (1500 + 1630) / 2.
TEST_F(WindowTest, LaserSequenceFromPortToSweepAndModes) {
    startWithSim({"--laser-min-nm", "1500", "--laser-max-nm", "1630"});
    click(c().SetTLSComPort);
    EXPECT_EQ(buttonColor(c().SetTLSComPort), fromWin(kLightGreen));
    EXPECT_TRUE(info().startsWith("1. P/N: ")) << info().toStdString();
    EXPECT_TRUE(info().endsWith("7. W/L: 1500-1630 (nm)")) << info().toStdString();
    EXPECT_EQ(c().DisplayInfo->font().family(), "Courier New");
    EXPECT_EQ(infoColor(), fromWin(kBlue));
    EXPECT_EQ(c().Text[1]->text(), "1500");
    EXPECT_EQ(c().Text[2]->text(), "1630");
    EXPECT_EQ(c().Text[4]->text(), "1565");
    expectEnabled({c().TLSOnOff, c().ReadTLSInfo}, true);

    // The second click reaches an already open port and must still read the laser information
    // again.
    click(c().SetTLSComPort); // already open: says so and still reads the laser
    EXPECT_TRUE(info().startsWith("1. P/N: ")) << info().toStdString();

    click(c().TLSOnOff);
    EXPECT_EQ(info(), "TLS is On");
    EXPECT_EQ(infoColor(), fromWin(kBlack));
    EXPECT_EQ(c().TLSOnOff->text(), "Set TLS Off");
    EXPECT_EQ(buttonColor(c().TLSOnOff), fromWin(kGreen));
    expectEnabled({c().StartStopSweep, c().CheckPowerMeter, c().Text[1], c().Text[2], c().Text[3],
                   c().Reflection, c().Transmission},
                  true);
    expectEnabled({c().CheckAlignMode, c().CheckKMRScanMode, c().CheckRemoveBKG}, false);
    EXPECT_EQ(buttonColor(c().Transmission), fromWin(kSelectedGreen));

    // Power meter mode while emission is on.
    click(c().CheckPowerMeter);
    // Power meter mode enables the single-point fields and measure buttons, and takes the sweep
    // controls away until the box is unticked.
    expectEnabled({c().Text[4], c().Text[5], c().SingleMeasure, c().RepeatMeasure}, true);
    expectEnabled({c().StartStopSweep, c().Text[1], c().Text[8], c().StopKMRScan}, false);
    click(c().CheckPowerMeter);
    expectEnabled({c().Text[4], c().SingleMeasure, c().RepeatMeasure}, false);
    EXPECT_TRUE(c().StartStopSweep->isEnabled());

    // Starting the sweep locks the range fields and the power meter, and opens the two mode boxes,
    // which need a running sweep.
    click(c().StartStopSweep);
    EXPECT_EQ(c().StartStopSweep->text(), "Stop TLS Sweep");
    EXPECT_EQ(buttonColor(c().StartStopSweep), fromWin(kGreen));
    EXPECT_EQ(infoColor(), fromWin(kBlack)) << info().toStdString();
    expectEnabled({c().CheckAlignMode, c().CheckKMRScanMode}, true);
    expectEnabled({c().CheckPowerMeter, c().Text[1], c().Text[3], c().Text[8], c().SingleMeasure},
                  false);

    // Ticking a mode box resets MeasureCount to 0 and locks the other mode box and the sweep
    // toggle until it is unticked.
    click(c().CheckAlignMode);
    EXPECT_EQ(ctx().state.MeasureCount, 0);
    expectEnabled({c().Text[8], c().SingleMeasure, c().RepeatMeasure}, true);
    expectEnabled({c().CheckKMRScanMode, c().StartStopSweep, c().Text[1], c().Text[7]}, false);
    // The language step ran; the laser still sweeps, and its toggle still says so.
    EXPECT_EQ(c().StartStopSweep->text(), "Stop TLS Sweep");
    click(c().CheckAlignMode);
    expectEnabled({c().CheckKMRScanMode, c().StartStopSweep}, true);

    click(c().CheckKMRScanMode);
    expectEnabled({c().TakeBackground, c().MeasureSpectrum, c().Text[6], c().Text[7], c().Text[8],
                   c().SingleMeasure, c().RepeatMeasure},
                  true);
    // No background taken yet.
    expectEnabled({c().CheckRemoveBKG, c().CheckAlignMode, c().StartStopSweep}, false);
    // The first measurement, with no background taken, must leave CheckRemoveBKG disabled; the
    // case then sets BackgroundTaken directly so the next measurement enables it.
    click(c().MeasureSpectrum);
    EXPECT_FALSE(c().CheckRemoveBKG->isEnabled());
    ctx().state.BackgroundTaken = 1;
    click(c().MeasureSpectrum);
    EXPECT_TRUE(c().CheckRemoveBKG->isEnabled());
    c().CheckRemoveBKG->setChecked(true);
    // Taking a new background both disables and unticks CheckRemoveBKG, so a ticked box cannot
    // outlive the background it refers to.
    click(c().TakeBackground);
    EXPECT_FALSE(c().CheckRemoveBKG->isEnabled());
    EXPECT_FALSE(c().CheckRemoveBKG->isChecked());
    click(c().CheckKMRScanMode);
    expectEnabled({c().CheckAlignMode, c().StartStopSweep}, true);
    expectEnabled({c().TakeBackground, c().Text[6], c().SingleMeasure}, false);

    // Stopping the sweep reverses the start step: the range fields and power meter come back, and
    // the mode boxes and Text[4] are locked again.
    click(c().StartStopSweep); // released: the sweep stops
    EXPECT_EQ(info(), "TLS stops sweeping");
    EXPECT_EQ(c().StartStopSweep->text(), "Start TLS Sweep");
    EXPECT_EQ(buttonColor(c().StartStopSweep), fromWin(kSystemButtonFace));
    expectEnabled({c().CheckPowerMeter, c().StartStopSweep, c().Text[1], c().Text[2], c().Text[3]},
                  true);
    expectEnabled({c().CheckAlignMode, c().CheckKMRScanMode, c().Text[4]}, false);

    click(c().TLSOnOff); // released: emission off
    EXPECT_EQ(info(), "TLS is Off");
    EXPECT_EQ(c().TLSOnOff->text(), "Set TLS On");
    EXPECT_EQ(buttonColor(c().TLSOnOff), fromWin(kSystemButtonFace));
    expectEnabled({c().StartStopSweep, c().CheckPowerMeter, c().Text[1], c().Reflection}, false);
    // No message box was raised anywhere in the whole laser sequence.
    EXPECT_TRUE(boxesEmpty());
}

// Traced: the first two clicks leave Ref0Power ticked and BasePower clear; clicking Ref0Power
// clears it, then BasePower is ticked and cleared again, so both end unticked.
TEST_F(WindowTest, ReferenceOptionsExcludeEachOther) {
    startWithoutDevices();
    click(c().BasePower);
    click(c().Ref0Power);
    EXPECT_TRUE(c().Ref0Power->isChecked());
    EXPECT_FALSE(c().BasePower->isChecked());
    // Clicking a box unticks the other whatever its own new state.
    click(c().Ref0Power);
    click(c().BasePower);
    click(c().BasePower);
    EXPECT_FALSE(c().BasePower->isChecked());
    EXPECT_FALSE(c().Ref0Power->isChecked());
}

// Choosing index 1 before ticking a mode box shows that the box copies the selected channel into
// ChannelIndex and clears the preset MeasureCount of 5.
TEST_F(WindowTest, ModeBoxesReadTheChannel) {
    startWithSim({"--no-laser"});
    click(c().CheckTLS);
    ASSERT_TRUE(setPortAndConnect())
        << "the library cannot connect to kmrsim: " << info().toStdString();
    c().ChannelID->setCurrentIndex(1);
    ctx().state.MeasureCount = 5;
    click(c().CheckKMRScanMode);
    EXPECT_EQ(ctx().state.ChannelIndex, 1);
    EXPECT_EQ(ctx().state.MeasureCount, 0);
}

} // namespace
} // namespace kmrtest

namespace kmrtest {
namespace {

// A sweep setting code of 1 reported by the laser becomes a speed of 120 in Text[3] once emission
// is on, and the field stays editable.
TEST_F(WindowTest, ALaserWithSweepSetting1GetsSpeed120AndTheFieldStaysEditable) {
    startWithSim({"--sweep-setting", "1"});
    click(c().SetTLSComPort);
    click(c().TLSOnOff);
    EXPECT_EQ(ctx().laser.SweepSettingCode, 1);
    EXPECT_EQ(c().Text[3]->text(), "120");
    EXPECT_TRUE(c().Text[3]->isEnabled());
}

} // namespace
} // namespace kmrtest
