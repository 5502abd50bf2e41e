// The guided sequence as the operator walks it: after every step, which controls can be used
// and which are ticked, for the whole window at once, so a rule that enables or ticks one
// control too many shows up as well as one that forgets a control.
#include "window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

namespace kmrtest {
namespace {

// One step of a walk: act runs first (none for the starting state), then enabled and ticked must
// list exactly the controls in that state, as space-separated object names.
struct Step {
    const char *name;
    std::function<void()> act;
    QString enabled; // every other control of the window is disabled
    QString ticked;  // every other toggle, check box and option is up
};

// Empty parts are skipped, so the spaces left by joining lists add no names, and a name listed
// twice counts once.
std::set<QString> namesIn(const QString &list) {
    const QStringList names = list.split(' ', Qt::SkipEmptyParts);
    return {names.begin(), names.end()};
}

class EnablingTest : public WindowTest {
protected:
    // Every control whose state a step can change, by its name.
    std::map<QString, QWidget *> controls() {
        // Keyed by objectName, so the step lists must use the widgets' object names.
        const kmrdemo::Form1Controls &k = c();
        std::map<QString, QWidget *> all;
        for (QWidget *w : std::initializer_list<QWidget *>{
                 k.ComboBoxKMRCOM,  k.SetKMRComPort,   k.SetConnection,    k.ReadKMRInfo,
                 k.StopKMRScan,     k.CheckTLS,        k.ComboBoxTLSCOM,   k.SetTLSComPort,
                 k.ReadTLSInfo,     k.TLSOnOff,        k.StartStopSweep,   k.ChannelID,
                 k.CheckPowerMeter, k.CheckAlignMode,  k.CheckKMRScanMode, k.CheckRemoveBKG,
                 k.TakeBackground,  k.MeasureSpectrum, k.BasePower,        k.Ref0Power,
                 k.Reflection,      k.Transmission,    k.SingleMeasure,    k.RepeatMeasure,
                 k.LanguageButton,  k.CloseExit})
            all[w->objectName()] = w;
        // Text[1] to Text[8] appear in the step lists as Text1 to Text8; index 0 is not compared.
        for (int i = 1; i <= 8; ++i)
            all[k.Text[std::size_t(i)]->objectName()] = k.Text[std::size_t(i)];
        return all;
    }

    void walk(const std::vector<Step> &steps) {
        // Built once, so the same widgets are compared after every step.
        const auto all = controls();
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            // Steps run in order on one window, so each expected state holds only after all the
            // earlier actions.
            if (step.act)
                step.act();
            const std::set<QString> enabled = namesIn(step.enabled), ticked = namesIn(step.ticked);
            for (const QString &name : enabled)
                EXPECT_TRUE(all.count(name)) << "no control " << name.toStdString();
            for (const auto &[name, w] : all) {
                // The message says which way the control actually is, so a failure shows whether
                // the rule enabled too much or too little.
                EXPECT_EQ(w->isEnabled(), enabled.count(name) == 1)
                    << name.toStdString() << (w->isEnabled() ? " is enabled" : " is disabled");
                auto *b = qobject_cast<QAbstractButton *>(w);
                // Only checkable buttons have a ticked state; line edits, combo boxes and plain
                // buttons are compared for enabling alone.
                if (b != nullptr && b->isCheckable()) {
                    EXPECT_EQ(b->isChecked(), ticked.count(name) == 1)
                        << name.toStdString() << (b->isChecked() ? " is ticked" : " is up");
                }
            }
        }
    }
};

TEST_F(EnablingTest, WithALaserEachStepEnablesTheNext) {
    // Uses the default simulator options, which include a laser, unlike the --no-laser run below.
    startWithSim();
    // Usable from start-up to the end whatever the other steps do.
    const QString laserSetUp = "ComboBoxKMRCOM SetKMRComPort SetConnection ChannelID BasePower "
                               "Ref0Power LanguageButton CloseExit CheckTLS ComboBoxTLSCOM "
                               "SetTLSComPort ";
    // Each list extends the one before it, and all of them end in a space so that more names can
    // be appended.
    const QString connected = laserSetUp + "ReadKMRInfo ";
    const QString laserOpen = connected + "ReadTLSInfo TLSOnOff ";
    // Starts with a space because it is appended to lists that end in a name.
    const QString directions = " Reflection Transmission";
    // Setting the analyzer port changes nothing visible. Connecting adds ReadKMRInfo, and setting
    // the laser port adds ReadTLSInfo and TLSOnOff. Switching the laser on opens the sweep toggle,
    // the power meter, Text1 to Text3 and both directions, and the directions then stay enabled
    // through every step until the laser is off again.
    const std::vector<Step> steps = {
        {"start-up", nullptr, laserSetUp, "CheckTLS"},
        {"analyzer port set", [&] { click(c().SetKMRComPort); }, laserSetUp, "CheckTLS"},
        {"analyzer connected", [&] { click(c().SetConnection); }, connected, "CheckTLS"},
        {"laser port set", [&] { click(c().SetTLSComPort); }, laserOpen, "CheckTLS"},
        {"laser on", [&] { click(c().TLSOnOff); },
         laserOpen + "StartStopSweep CheckPowerMeter Text1 Text2 Text3" + directions,
         "CheckTLS TLSOnOff"},
        {"power meter ticked", [&] { click(c().CheckPowerMeter); },
         laserOpen + "CheckPowerMeter Text4 Text5 SingleMeasure RepeatMeasure" + directions,
         "CheckTLS TLSOnOff CheckPowerMeter"},
        // Unticking gives back only the sweep toggle: the sweep fields stay locked.
        {"power meter unticked", [&] { click(c().CheckPowerMeter); },
         laserOpen + "StartStopSweep CheckPowerMeter Text5" + directions, "CheckTLS TLSOnOff"},
        {"sweep on", [&] { click(c().StartStopSweep); },
         laserOpen + "StartStopSweep CheckAlignMode CheckKMRScanMode" + directions,
         "CheckTLS TLSOnOff StartStopSweep"},
        {"laser spectrum ticked", [&] { click(c().CheckAlignMode); },
         laserOpen + "CheckAlignMode Text8 SingleMeasure RepeatMeasure" + directions,
         "CheckTLS TLSOnOff StartStopSweep CheckAlignMode"},
        {"laser spectrum unticked", [&] { click(c().CheckAlignMode); },
         laserOpen + "StartStopSweep CheckAlignMode CheckKMRScanMode" + directions,
         "CheckTLS TLSOnOff StartStopSweep"},
        {"device spectrum ticked", [&] { click(c().CheckKMRScanMode); },
         laserOpen +
             "CheckKMRScanMode TakeBackground MeasureSpectrum Text6 Text7 Text8 "
             "SingleMeasure RepeatMeasure" +
             directions,
         "CheckTLS TLSOnOff StartStopSweep CheckKMRScanMode"},
        {"background chosen", [&] { click(c().TakeBackground); },
         laserOpen +
             "CheckKMRScanMode TakeBackground MeasureSpectrum Text6 Text7 Text8 "
             "SingleMeasure RepeatMeasure" +
             directions,
         "CheckTLS TLSOnOff StartStopSweep CheckKMRScanMode TakeBackground"},
        // A measurement that succeeds gives the laser toggles back, even in a mode.
        {"background measured",
         [&] {
             c().Text[7]->setText("2001");
             click(c().SingleMeasure);
             // An ASSERT inside the lambda ends only the lambda; walk still compares the states,
             // and info() in the message shows why the measurement failed.
             ASSERT_EQ(ctx().state.BackgroundTaken, 1) << info().toStdString();
         },
         laserOpen +
             "StartStopSweep CheckKMRScanMode TakeBackground MeasureSpectrum Text6 Text7 "
             "Text8 SingleMeasure RepeatMeasure" +
             directions,
         "CheckTLS TLSOnOff StartStopSweep CheckKMRScanMode TakeBackground"},
        {"spectrum chosen with a background", [&] { click(c().MeasureSpectrum); },
         laserOpen +
             "StartStopSweep CheckKMRScanMode TakeBackground MeasureSpectrum "
             "CheckRemoveBKG Text6 Text7 Text8 SingleMeasure RepeatMeasure" +
             directions,
         "CheckTLS TLSOnOff StartStopSweep CheckKMRScanMode MeasureSpectrum"},
        {"background removal ticked", [&] { click(c().CheckRemoveBKG); },
         laserOpen +
             "StartStopSweep CheckKMRScanMode TakeBackground MeasureSpectrum "
             "CheckRemoveBKG Text6 Text7 Text8 SingleMeasure RepeatMeasure" +
             directions,
         "CheckTLS TLSOnOff StartStopSweep CheckKMRScanMode MeasureSpectrum CheckRemoveBKG"},
        {"device spectrum unticked", [&] { click(c().CheckKMRScanMode); },
         laserOpen + "StartStopSweep CheckAlignMode CheckKMRScanMode" + directions,
         "CheckTLS TLSOnOff StartStopSweep MeasureSpectrum"},
        {"sweep off", [&] { click(c().StartStopSweep); },
         laserOpen + "StartStopSweep CheckPowerMeter Text1 Text2 Text3" + directions,
         "CheckTLS TLSOnOff MeasureSpectrum"},
        {"laser off", [&] { click(c().TLSOnOff); }, laserOpen, "CheckTLS MeasureSpectrum"},
    };
    walk(steps);
    // The walk must also pass without any message box being shown.
    EXPECT_TRUE(boxesEmpty());
}

TEST_F(EnablingTest, WithoutALaserConnectingOffersTheModes) {
    // The first step unticks CheckTLS, which is ticked at start-up; from then on ComboBoxTLSCOM,
    // SetTLSComPort and every laser control stay disabled.
    startWithSim({"--no-laser"});
    const QString setUp = "ComboBoxKMRCOM SetKMRComPort SetConnection ChannelID BasePower "
                          "Ref0Power LanguageButton CloseExit CheckTLS ";
    // Without a laser, connecting enables the two directions at once; with a laser they wait until
    // the laser is on.
    const QString connected = setUp + "ReadKMRInfo Reflection Transmission ";
    // Connecting also enables Text1 to Text3 and both mode boxes, which with a laser needed the
    // laser on and the sweep on first.
    const std::vector<Step> steps = {
        {"no laser", [&] { click(c().CheckTLS); }, setUp, ""},
        {"analyzer port set", [&] { click(c().SetKMRComPort); }, setUp, ""},
        {"analyzer connected", [&] { click(c().SetConnection); },
         connected + "Text1 Text2 Text3 CheckAlignMode CheckKMRScanMode", ""},
        {"laser spectrum ticked", [&] { click(c().CheckAlignMode); },
         connected + "CheckAlignMode Text8 SingleMeasure RepeatMeasure", "CheckAlignMode"},
        // The captions change, nothing else does.
        {"Chinese", [&] { click(c().LanguageButton); },
         connected + "CheckAlignMode Text8 SingleMeasure RepeatMeasure",
         "CheckAlignMode LanguageButton"},
        {"English", [&] { click(c().LanguageButton); },
         connected + "CheckAlignMode Text8 SingleMeasure RepeatMeasure", "CheckAlignMode"},
        // Without a laser a measurement that succeeds gives the sweep fields back.
        {"laser spectrum measured",
         [&] {
             // MeasureCount of 1 confirms that the measurement ran; the expected state then has
             // Text1 to Text3 enabled again beside the mode's own fields.
             click(c().SingleMeasure);
             ASSERT_EQ(ctx().state.MeasureCount, 1) << info().toStdString();
         },
         connected + "CheckAlignMode Text1 Text2 Text3 Text8 SingleMeasure RepeatMeasure",
         "CheckAlignMode"},
        {"laser spectrum unticked", [&] { click(c().CheckAlignMode); },
         connected + "Text1 Text2 Text3 CheckAlignMode CheckKMRScanMode", ""},
        {"device spectrum ticked", [&] { click(c().CheckKMRScanMode); },
         connected +
             "Text1 Text2 Text3 CheckKMRScanMode TakeBackground MeasureSpectrum Text6 Text7 "
             "Text8 SingleMeasure RepeatMeasure",
         "CheckKMRScanMode"},
        {"device spectrum unticked", [&] { click(c().CheckKMRScanMode); },
         connected + "Text1 Text2 Text3 CheckAlignMode CheckKMRScanMode", ""},
    };
    walk(steps);
    EXPECT_TRUE(boxesEmpty());
}

// Switching the laser off releases the sweep but leaves the chosen mode as it was, ticked
// and locked with its measure buttons, until the sweep is on again.
TEST_F(EnablingTest, LaserOffWhileSweepingInAMode) {
    // Connects and opens the laser port outside the walk, so these set-up states are not compared
    // here.
    startWithSim();
    click(c().SetKMRComPort);
    click(c().SetConnection);
    click(c().SetTLSComPort);
    // The same names as laserOpen in the first test, written out in full.
    const QString laserOpen = "ComboBoxKMRCOM SetKMRComPort SetConnection ChannelID BasePower "
                              "Ref0Power LanguageButton CloseExit CheckTLS ComboBoxTLSCOM "
                              "SetTLSComPort ReadKMRInfo ReadTLSInfo TLSOnOff ";
    const QString directions = " Reflection Transmission";
    // After the laser goes off, the mode box stays ticked but locked, the directions go, and only
    // the measure buttons stay usable. Switching the laser on brings back the sweep's controls
    // while the measure buttons stay enabled. Sweep on then brings back the mode boxes with the
    // mode still ticked.
    const std::vector<Step> steps = {
        {"sweeping in laser spectrum mode",
         [&] {
             // Three clicks make up one step, so only the state after the mode box is ticked is
             // compared.
             click(c().TLSOnOff);
             click(c().StartStopSweep);
             click(c().CheckAlignMode);
         },
         laserOpen + "CheckAlignMode Text8 SingleMeasure RepeatMeasure" + directions,
         "CheckTLS TLSOnOff StartStopSweep CheckAlignMode"},
        {"laser off", [&] { click(c().TLSOnOff); }, laserOpen + "SingleMeasure RepeatMeasure",
         "CheckTLS CheckAlignMode"},
        {"laser on", [&] { click(c().TLSOnOff); },
         laserOpen +
             "StartStopSweep CheckPowerMeter Text1 Text2 Text3 SingleMeasure "
             "RepeatMeasure" +
             directions,
         "CheckTLS TLSOnOff CheckAlignMode"},
        {"sweep on", [&] { click(c().StartStopSweep); },
         laserOpen + "StartStopSweep CheckAlignMode CheckKMRScanMode" + directions,
         "CheckTLS TLSOnOff StartStopSweep CheckAlignMode"},
        {"laser spectrum unticked", [&] { click(c().CheckAlignMode); },
         laserOpen + "StartStopSweep CheckAlignMode CheckKMRScanMode" + directions,
         "CheckTLS TLSOnOff StartStopSweep"},
    };
    walk(steps);
    EXPECT_TRUE(boxesEmpty());
}

} // namespace
} // namespace kmrtest
