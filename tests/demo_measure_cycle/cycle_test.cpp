// The measurement cycle on the main window against kmrsim: each mode, repeat runs and how
// they end, background removal and failing scans.
#include "window_fixture.h"

#include "band_truth.h"

#include "mainwindow/measure_controls.h"
#include "results/form2.h"
#include "session/station_session.h"
#include "text/number_text.h"
#include "ui/win_color.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kmrtest {
namespace {

class CycleTest : public WindowTest {
protected:
    kmrdemo::MeasurementData &data() { return form->measurement().data(); }

    // Analyzer without a laser: the sweep comes from kmrsim's own settings.
    // The library lays its axis over the sweep it asked for: kmrsim sweeps the same range.
    bool startDeviceMode(std::vector<std::string> simArgs, const char *start = "1530",
                         const char *stop = "1565", const char *length = "2001") {
        simArgs.insert(simArgs.end(), {"--no-laser", "--sweep-start", start, "--sweep-stop", stop,
                                       "--sweep-speed", "100"});
        startWithSim(std::move(simArgs));
        click(c().CheckTLS); // unticked: no laser
        if (!setPortAndConnect())
            return false;
        c().Text[1]->setText(start);
        c().Text[2]->setText(stop);
        c().Text[3]->setText("100");
        click(c().CheckKMRScanMode);
        c().Text[6]->setText("1");
        c().Text[7]->setText(length);
        return true;
    }

    // kmrsim serves one device per process: the background is taken through a thru
    // connection, then the window is started afresh on the device with that background kept.
    bool startDeviceWithThruBackground(const char *device, const char *start, const char *stop,
                                       const char *length) {
        if (!startDeviceMode({"--device", "thru"}, start, stop, length))
            return false;
        click(c().TakeBackground);
        click(c().SingleMeasure);
        if (data().DataKind != 2) {
            ADD_FAILURE() << "no background: " << info().toStdString();
            return false;
        }
        const std::vector<float> background = data().BackgroundCh[0];
        TearDown();
        sim.reset();
        if (!startDeviceMode({"--device", device}, start, stop, length))
            return false;
        data().BackgroundCh[0] = background;
        ctx().state.BackgroundTaken = 1;
        return true;
    }

    // Laser on (and sweeping when asked) with the analyzer connected.
    bool startLaser(bool sweep, std::vector<std::string> simArgs = {}) {
        startWithSim(std::move(simArgs));
        if (!setPortAndConnect())
            return false;
        click(c().SetTLSComPort);
        click(c().TLSOnOff);
        if (sweep)
            click(c().StartStopSweep);
        return c().TLSOnOff->isChecked();
    }

    // Runs `action` from the event loop once `when` holds (checked every 20 ms).
    void whenThen(std::function<bool()> when, std::function<void()> action) {
        auto *timer = new QTimer(form.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, when, action] {
            if (!when())
                return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start(20);
    }

    void expectRepeatSettingsUnlocked() {
        for (QWidget *w :
             {static_cast<QWidget *>(c().CheckKMRScanMode),
              static_cast<QWidget *>(c().TakeBackground),
              static_cast<QWidget *>(c().MeasureSpectrum), static_cast<QWidget *>(c().Text[6]),
              static_cast<QWidget *>(c().Text[7])})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(c().RepeatMeasure->isChecked());
        EXPECT_FALSE(c().StopKMRScan->isEnabled());
    }
};

// Connecting to kmrsim must work: a failure here is a fault, never a reason to skip.
#define REQUIRE_CONNECTED(ok)                                                                      \
    ASSERT_TRUE(ok) << "the library cannot connect to kmrsim: " << info().toStdString()

TEST_F(CycleTest, PowerMeterShowsTheReadingThenTheReadingAgainstTheBase) {
    REQUIRE_CONNECTED(startLaser(false));
    click(c().CheckPowerMeter);
    click(c().SingleMeasure);
    EXPECT_EQ(c().PLabel->text(), "(dBm)");
    bool ok = false;
    const double plain = c().Text[5]->text().toDouble(&ok);
    ASSERT_TRUE(ok) << c().Text[5]->text().toStdString();
    EXPECT_GT(plain, -20.0);
    EXPECT_LT(plain, 15.0);
    EXPECT_EQ(ctx().state.MeasureCount, 1);
    EXPECT_TRUE(c().TLSOnOff->isEnabled());

    click(c().BasePower); // the next reading becomes channel 1's base
    click(c().SingleMeasure);
    EXPECT_EQ(data().BasePowerTaken[0], 1);
    clickTo(c().BasePower, false);
    clickTo(c().Ref0Power, true);
    click(c().SingleMeasure);
    EXPECT_EQ(c().PLabel->text(), "(dB)");
    EXPECT_NEAR(c().Text[5]->text().toDouble(), 0.0, 0.05) << c().Text[5]->text().toStdString();

    EXPECT_EQ(ctx().state.MeasureCount, 3);
}

TEST_F(CycleTest, LaserPowerSpectrumIsInNanometresWithAQuietTail) {
    REQUIRE_CONNECTED(startLaser(true));
    click(c().CheckAlignMode);
    click(c().SingleMeasure);
    ASSERT_EQ(data().DataKind, 1) << info().toStdString();
    const int last = data().LastIndex;
    ASSERT_GT(last, 100);
    ASSERT_EQ(int(data().PowerData.size()), last + 1);
    const auto &wl = data().WavelengthData;
    EXPECT_NEAR(wl.front(), c().Text[1]->text().toDouble(), 1.0);
    EXPECT_NEAR(wl[last], c().Text[2]->text().toDouble(), 1.0);
    const auto &p = data().PowerData;
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(p[last - i], p[last - 10], 0.1) << i;
    EXPECT_TRUE(form->results().isVisible());
    EXPECT_EQ(ctx().state.MeasureCount, 1);
    EXPECT_TRUE(c().TLSOnOff->isEnabled());
}

TEST_F(CycleTest, BackgroundThenSpectrumWithRemovalGivesTheThruLoss) {
    REQUIRE_CONNECTED(startDeviceMode({"--device", "thru"}));
    click(c().TakeBackground);
    click(c().SingleMeasure);
    ASSERT_EQ(data().DataKind, 2) << info().toStdString();
    EXPECT_EQ(data().LastIndex, 2000);
    EXPECT_EQ(data().BackgroundCh[0].size(), 2001u);
    EXPECT_TRUE(data().BackgroundCh[1].empty());
    EXPECT_NEAR(data().WavelengthData[0], 1530.0, 0.5);

    click(c().MeasureSpectrum);
    click(c().CheckRemoveBKG);
    click(c().SingleMeasure);
    ASSERT_EQ(data().DataKind, 3) << info().toStdString();
    double worst = 0.0;
    for (float v : data().PowerData)
        worst = std::max(worst, std::abs(double(v)));
    EXPECT_LT(worst, 0.05);
    EXPECT_EQ(ctx().state.MeasureCount, 2);
    EXPECT_TRUE(c().Text[1]->isEnabled()); // no laser: the sweep fields come back
    EXPECT_FALSE(c().StopKMRScan->isEnabled());
}

TEST_F(CycleTest, RemovalIsRefusedWithoutAFittingBackground) {
    REQUIRE_CONNECTED(startDeviceMode({}));
    // As after a background of the other channel: the box is offered, nothing is stored.
    ctx().state.BackgroundTaken = 1;
    struct Case {
        bool takeBackground;
        const char *reason;
    };
    for (const Case &k : {Case{false, "No background was taken on this channel"},
                          Case{true, "The background of this channel has fewer points"}}) {
        if (k.takeBackground) {
            clickTo(c().TakeBackground, true);
            c().Text[7]->setText("1001");
            click(c().SingleMeasure);
            ASSERT_EQ(data().DataKind, 2) << info().toStdString();
            c().Text[7]->setText("2001");
        }
        clickTo(c().MeasureSpectrum, true);
        clickTo(c().CheckRemoveBKG, true);
        const int count = ctx().state.MeasureCount;
        click(c().SingleMeasure);
        EXPECT_TRUE(info().startsWith(QString("Scan data failed\n") + k.reason))
            << info().toStdString();
        EXPECT_EQ(infoColor(), fromWin(kmrdemo::wincolor::kRed));
        EXPECT_EQ(ctx().state.MeasureCount, count);
        EXPECT_NE(data().DataKind, 3);
    }
    // A repeat run does not retry what cannot succeed.
    click(c().RepeatMeasure);
    EXPECT_TRUE(info().endsWith("Repeat measurement ended")) << info().toStdString();
    expectRepeatSettingsUnlocked();
}

TEST_F(CycleTest, RepeatRunStoppedFromTheStopButton) {
    REQUIRE_CONNECTED(startDeviceMode({}));
    click(c().MeasureSpectrum);
    bool lockedDuringRun = false;
    whenThen([this] { return data().DataKind == 3; },
             [this, &lockedDuringRun] {
                 lockedDuringRun = !c().CheckKMRScanMode->isEnabled() &&
                                   !c().Text[7]->isEnabled() && !c().TakeBackground->isEnabled();
                 c().StopKMRScan->click();
             });
    click(c().RepeatMeasure); // returns when the run has ended
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_EQ(ctx().state.RepeatStop, 1);
    EXPECT_EQ(info(), "Stop Scan Code = -9\nCurrent KMR scan is stopped");
    EXPECT_EQ(infoColor(), fromWin(kmrdemo::wincolor::kBlue));
    expectRepeatSettingsUnlocked();
    EXPECT_GE(ctx().state.MeasureCount, 1);
    // The window is usable: a single measurement runs.
    click(c().SingleMeasure);
    EXPECT_EQ(data().DataKind, 3) << info().toStdString();
}

TEST_F(CycleTest, ReleasingTheToggleEndsTheRunAfterItsMeasurement) {
    REQUIRE_CONNECTED(startDeviceMode({}));
    click(c().MeasureSpectrum);
    form->results().show();
    QPushButton *saveToggle = form->results().findChild<QPushButton *>("RepeatabilityTest");
    ASSERT_NE(saveToggle, nullptr);
    int measured = 0;
    whenThen([this, &measured] { return data().DataKind == 3 && ++measured >= 3; },
             [this] { c().RepeatMeasure->click(); }); // as the operator releases it
    click(c().RepeatMeasure);
    expectRepeatSettingsUnlocked();
    EXPECT_EQ(ctx().state.RepeatStop, 0);
    EXPECT_EQ(info(), " Transmission channel");
    // Both entries of the handler count (the release and the run).
    EXPECT_EQ(ctx().state.MeasureCount, 2);
    const std::string name = form->measurement().repeatFileName();
    EXPECT_EQ(name.size(), std::string("KMR_Test_20260101_000000.txt").size()) << name;
    EXPECT_EQ(name.rfind("KMR_Test_", 0), 0u) << name;
}

TEST_F(CycleTest, DwdmChannelsMatchTheSimulatorsTruth) {
    // The device's truth goes to the COM folder.
    REQUIRE_CONNECTED(startDeviceWithThruBackground("dwdm", "1545", "1565", "20001"));
    click(c().MeasureSpectrum);
    click(c().CheckRemoveBKG);
    click(c().SingleMeasure);
    ASSERT_EQ(data().DataKind, 3) << info().toStdString();
    EXPECT_EQ(info(), " Transmission channel");

    const std::vector<BandTruth> truth = ReadBandTruth(sim->comDir() + "/kmrsim-truth.json");
    ASSERT_EQ(truth.size(), 8u);
    ASSERT_EQ(data().ChannelCount, 8);
    for (int k = 0; k < 8; ++k) {
        const kmrdemo::ChannelRow &row = data().Results[k];
        // The truth lists the bands by frequency; the table by wavelength.
        const BandTruth &t = *std::min_element(
            truth.begin(), truth.end(), [&row](const BandTruth &a, const BandTruth &b) {
                return std::abs(a.centreNm - row.centre) < std::abs(b.centreNm - row.centre);
            });
        EXPECT_NEAR(row.centre, t.centreNm, 0.002) << "channel " << k + 1;
        EXPECT_NEAR(row.bandwidth, t.rightNm - t.leftNm, 0.003) << "channel " << k + 1;
        EXPECT_NEAR(row.level, t.levelDb, 0.05) << "channel " << k + 1;
    }
}

TEST_F(CycleTest, ReflectionNotchMatchesTheSimulatorsTruth) {
    // The truth's edges lie 3 dB below the level beside the notch (its levelDb); the analysis
    // takes the width where the trace is Text8's 3.0 dB below its highest point within 10 nm of
    // the bottom, and that point as the level: the same edges, so right - left is the width.
    REQUIRE_CONNECTED(startDeviceWithThruBackground("notch", "1540", "1560", "20001"));
    ASSERT_EQ(c().Text[8]->text(), "-3.0");
    click(c().Reflection);
    ASSERT_EQ(ctx().state.MeasureDirection, 0);
    click(c().MeasureSpectrum);
    click(c().CheckRemoveBKG);
    click(c().SingleMeasure);
    ASSERT_EQ(data().DataKind, 3) << info().toStdString();
    EXPECT_EQ(info(), " Reflection channel");

    const std::vector<BandTruth> truth = ReadBandTruth(sim->comDir() + "/kmrsim-truth.json");
    ASSERT_EQ(truth.size(), 1u);
    ASSERT_EQ(data().ChannelCount, 1);
    const kmrdemo::ChannelRow &row = data().Results[0];
    EXPECT_NEAR(row.centre, truth[0].centreNm, 0.002);
    EXPECT_NEAR(row.bandwidth, truth[0].rightNm - truth[0].leftNm, 0.003);
    EXPECT_NEAR(row.level, truth[0].levelDb, 0.05);
}

TEST_F(CycleTest, SingleMeasurementStoppedFromTheStopButton) {
    // Paced and averaged: the scan lasts long enough to be stopped half-way.
    REQUIRE_CONNECTED(startDeviceMode({"--paced"}, "1530", "1565", "20001"));
    c().Text[6]->setText("2");
    click(c().MeasureSpectrum);
    QString stopInfo;
    whenThen([this] { return c().StopKMRScan->isEnabled(); },
             [this, &stopInfo] {
                 c().StopKMRScan->click();
                 stopInfo = info();
             });
    click(c().SingleMeasure); // returns when the measurement has ended
    EXPECT_TRUE(stopInfo.startsWith("Stop Scan Code = -9")) << stopInfo.toStdString();
    // The scan ends with the stop status: the operator asked for it, so the stop's
    // confirmation stays rather than a failure report.
    EXPECT_EQ(info(), "Stop Scan Code = -9\nCurrent KMR scan is stopped");
    EXPECT_EQ(infoColor(), fromWin(kmrdemo::wincolor::kBlue));
    EXPECT_EQ(ctx().state.MeasureCount, 0);
    EXPECT_NE(data().DataKind, 3);

    // The window is usable: the next single measurement runs to the end.
    EXPECT_TRUE(c().SingleMeasure->isEnabled());
    EXPECT_TRUE(c().CheckKMRScanMode->isEnabled());
    c().Text[6]->setText("1");
    c().Text[7]->setText("2001");
    click(c().SingleMeasure);
    EXPECT_EQ(data().DataKind, 3) << info().toStdString();
    EXPECT_EQ(data().LastIndex, 2000);
    EXPECT_EQ(ctx().state.MeasureCount, 1);
    EXPECT_FALSE(c().StopKMRScan->isEnabled());
}

// Where every shown control of the main window sits, the progress bar aside.
std::vector<QRect> controlPlaces(kmrdemo::Form1 &form) {
    std::vector<QRect> places;
    for (QWidget *w : form.centralWidget()->findChildren<QWidget *>())
        if (w->isVisible() && w->objectName() != "MeasureProgress")
            places.push_back(QRect(w->mapTo(&form, QPoint(0, 0)), w->size()));
    return places;
}

TEST_F(CycleTest, ProgressShowsWhileASweepRunsAndGoesAfterIt) {
    // Paced: the 0.5 s sweep and the transfer take real time.
    REQUIRE_CONNECTED(startDeviceMode({"--paced"}, "1520", "1570", "2001"));
    click(c().MeasureSpectrum);
    QProgressBar *bar = c().MeasureProgress;
    const std::vector<QRect> places = controlPlaces(*form);
    const struct {
        QAbstractButton *run;
        bool stopped; // the stop button is pressed once the scan is seen under way
    } cases[] = {{c().SingleMeasure, false}, {c().RepeatMeasure, false}, {c().SingleMeasure, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.run->objectName().toStdString() + (k.stopped ? ", stopped" : ""));
        EXPECT_FALSE(bar->isVisible());
        // The window's timers run while the measurement waits: this one samples the bar and
        // ends a repeat run (or stops the scan) once the measurement has been seen under way.
        int ticks = 0, ticksShown = 0, highest = -1;
        QString text;
        bool moved = false;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
            ++ticks;
            if (!bar->isVisible())
                return;
            ++ticksShown;
            highest = std::max(highest, bar->value());
            if (bar->value() > 0)
                text = bar->format();
            moved = moved || controlPlaces(*form) != places;
            if (highest > 0 && c().RepeatMeasure->isChecked())
                c().RepeatMeasure->setChecked(false);
            if (highest > 0 && k.stopped && c().StopKMRScan->isEnabled())
                c().StopKMRScan->click();
        });
        sampler.start(20);
        data().DataKind = 0;
        click(k.run); // returns when the measurement (or the run) has ended
        sampler.stop();
        EXPECT_EQ(data().DataKind, k.stopped ? 0 : 3) << info().toStdString();
        // A stop comes at the first tick that sees the bar move, which on a loaded machine
        // may be the first tick of all.
        EXPECT_GE(ticks, k.stopped ? 1 : 10);
        EXPECT_GE(ticksShown, k.stopped ? 1 : 5);
        EXPECT_GT(highest, 0);
        EXPECT_LT(highest, 100);
        // 50 nm at 100 nm/s, then the 2001 points' transfer, against the time taken.
        EXPECT_TRUE(text.startsWith("Sweep 0.5 s + transfer ")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(" s elapsed")) << text.toStdString();
        EXPECT_FALSE(moved) << "a control moved while the bar was up";
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(controlPlaces(*form), places);
    }
}

TEST_F(CycleTest, RepeatRunWithSavingWritesAHeaderThenOneLinePerMeasurement) {
    REQUIRE_CONNECTED(startDeviceMode({"--device", "dwdm"}));
    TempComDir folder; // the results file goes to the current folder
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path())));
    click(c().MeasureSpectrum);
    form->results().show();
    auto *saveToggle = form->results().findChild<QPushButton *>("RepeatabilityTest");
    ASSERT_NE(saveToggle, nullptr);
    click(saveToggle);
    ASSERT_EQ(form->results().RepeatSave(), 1);
    int plotted = 0;
    whenThen([this, &plotted] { return data().DataKind == 3 && ++plotted >= 4; },
             [this] { c().RepeatMeasure->click(); });
    click(c().RepeatMeasure);
    QDir::setCurrent(before);

    QFile file(QString::fromStdString(folder.path() + "/" + form->measurement().repeatFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Index")) << lines[0].toStdString();
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QString::number(i))) << lines[i].toStdString();
    // The run's last measurement is its last record: channel 1's row as analysed.
    const kmrdemo::ChannelRow &row = data().Results[0];
    const std::string last =
        std::to_string(lines.size() - 1) + '\t' + station::formatFixed(row.centre, 3) + '\t' +
        station::formatFixed(row.bandwidth, 3) + '\t' + station::formatFixed(row.level, 4);
    EXPECT_EQ(lines.back().toStdString(), last);
    EXPECT_GT(row.centre, 1500.0f);
    expectRepeatSettingsUnlocked();
}

TEST_F(CycleTest, RepeatRunsInTheLaserModesEndWhenReleased) {
    REQUIRE_CONNECTED(startLaser(true));
    click(c().CheckAlignMode);
    int runs = 0;
    whenThen([this, &runs] { return data().DataKind == 1 && ++runs >= 2; },
             [this] { c().RepeatMeasure->click(); });
    click(c().RepeatMeasure);
    EXPECT_FALSE(c().RepeatMeasure->isChecked());
    EXPECT_TRUE(c().CheckAlignMode->isEnabled());
    EXPECT_TRUE(c().TLSOnOff->isEnabled());

    click(c().CheckAlignMode);
    click(c().StartStopSweep); // the power meter needs a laser that does not sweep
    click(c().CheckPowerMeter);
    c().Text[5]->clear();
    bool lockedDuringRun = false;
    whenThen([this] { return !c().Text[5]->text().isEmpty(); },
             [this, &lockedDuringRun] {
                 lockedDuringRun = !c().CheckPowerMeter->isEnabled() && !c().Text[4]->isEnabled();
                 c().RepeatMeasure->click();
             });
    click(c().RepeatMeasure);
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_FALSE(c().RepeatMeasure->isChecked());
    EXPECT_TRUE(c().CheckPowerMeter->isEnabled());
    EXPECT_TRUE(c().Text[4]->isEnabled());
    EXPECT_EQ(c().PLabel->text(), "(dBm)");
}

struct FailingScan {
    const char *name;
    std::vector<std::string> simArgs;
};

class FailingScanTest : public CycleTest, public ::testing::WithParamInterface<FailingScan> {};

TEST_P(FailingScanTest, IsReportedAndTheWindowStaysUsable) {
    REQUIRE_CONNECTED(startDeviceMode(GetParam().simArgs));
    click(c().MeasureSpectrum);
    click(c().SingleMeasure);
    // The scan ends with a negative status, reported with its code.
    EXPECT_TRUE(info().startsWith("Scan data failed\nScan KMR Code = -")) << info().toStdString();
    EXPECT_EQ(infoColor(), fromWin(kmrdemo::wincolor::kRed));
    EXPECT_EQ(ctx().state.MeasureCount, 0);
    EXPECT_NE(data().DataKind, 3);

    // A repeat run does not retry for ever: it gives up and unlocks its settings.
    click(c().RepeatMeasure);
    EXPECT_TRUE(info().startsWith("Reading Data failed")) << info().toStdString();
    EXPECT_TRUE(info().endsWith("Repeat measurement ended")) << info().toStdString();
    expectRepeatSettingsUnlocked();
    EXPECT_TRUE(c().SingleMeasure->isEnabled());
    EXPECT_TRUE(c().CheckKMRScanMode->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingScanTest,
                         ::testing::Values(FailingScan{"trig4", {"--fault", "trig4"}},
                                           FailingScan{"saturation", {"--saturate", "ch1"}}),
                         [](const ::testing::TestParamInfo<FailingScan> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(CycleTest, TheWindowAndTheStationCoreMeasureTheSameSpectrumAndRows) {
    // Two simulators started alike give the same first sweep (same seed): one measured
    // through the core's session, the other through the window.
    const std::vector<std::string> args = {"--device",      "dwdm",          "--no-laser",
                                           "--sweep-start", "1545",          "--sweep-stop",
                                           "1565",          "--sweep-speed", "100"};
    station::MeasurementResult core;
    {
        SimProcess coreSim(args);
        station::SessionOptions options;
        options.libraryPath = QStringLiteral(LUMAVO_SO_PATH);
        options.headlessConfig.log = [](const std::string &) {};
        station::StationSession session(options);
        ASSERT_TRUE(session.connectModule(6).ok);
        station::MeasurementRequest request;
        request.startNm = 1545;
        request.stopNm = 1565;
        request.speedNmPerS = 100;
        request.points = 20001;
        core = session.measure(request);
        ASSERT_TRUE(core.ok()) << core.statusText;
    }

    REQUIRE_CONNECTED(startDeviceMode({"--device", "dwdm"}, "1545", "1565", "20001"));
    click(c().MeasureSpectrum);
    click(c().SingleMeasure);
    ASSERT_EQ(data().DataKind, 3) << info().toStdString();
    EXPECT_EQ(data().WavelengthData, core.wavelengthNm);
    EXPECT_EQ(data().PowerData, core.level);
    ASSERT_TRUE(core.analysis.has_value());
    ASSERT_EQ(data().ChannelCount, 8);
    ASSERT_EQ(core.analysis->channels.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(data().Results[k].centre, core.analysis->channels[k].centreNm);
        EXPECT_EQ(data().Results[k].bandwidth, core.analysis->channels[k].bandwidthNm);
        EXPECT_EQ(data().Results[k].level, core.analysis->channels[k].levelDb);
    }
}

} // namespace
} // namespace kmrtest
