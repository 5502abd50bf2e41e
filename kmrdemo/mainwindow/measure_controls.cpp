/*
 * Drives measurements from the main window. requestFromFields reads mode, range, speed, averages,
 * points, channel and background choice from the form. RunMeasurement hands that request to a
 * MeasurementCycle with WindowHooks, and powerMeterDone or spectrumDone turns the outcome into
 * data_, the power field or failure text. singleMeasure and repeatMeasure wrap RunMeasurement with
 * button enabling, the results window, analysis, plotting and, for repeats, per-run file appends.
 * failureDetail_, persistentFailure_ and stoppedByOperator_ carry each measurement's outcome from
 * RunMeasurement to its caller, and repeatDepth_ limits stop checks to running repeat loops.
 */
#include "mainwindow/measure_controls.h"

#include "laser/event_wait.h"
#include "laser/tls_link.h"
#include "mainwindow/analyzer_controls.h"
#include "mainwindow/form1_context.h"
#include "mainwindow/widget_state.h"
#include "measure/cycle_steps.h"
#include "measurement/measurement_cycle.h"
#include "results/form2.h"
#include "results/repeat_results_file.h"
#include "results/save_names.h"
#include "station_names.h"
#include "text/number_text.h"
#include "ui/message_texts.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <random>

namespace kmrdemo {

using namespace wincolor;

namespace {

std::int32_t fieldOf(const QLineEdit *edit) {
    return fieldInteger(edit->text().toStdString());
}

// Marks a measurement as waiting for the module, also when a step throws.
class BusyScope {
public:
    explicit BusyScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &flag_;
};

// Counts the nested repeat loops for as long as the scope lives, even when a step throws. The stop
// checks react only while this count is above zero.
class DepthScope {
public:
    explicit DepthScope(int &depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope &) = delete;
    DepthScope &operator=(const DepthScope &) = delete;

private:
    int &depth_;
};

// A limit wavelength with every digit the single float holds: "1528.605", not "1528.6".
QString limitText(float nm) {
    char text[32];
    // to_chars without a precision writes the shortest text that reads back as the same float, so
    // no digit of the limit is lost or added.
    const char *end = std::to_chars(text, text + sizeof text, nm).ptr;
    return QString::fromLatin1(text, end - text);
}

double uniformRandom() {
    // There is one engine per process, seeded once from random_device; the cycle draws from it
    // through setUniform.
    static std::mt19937 engine{std::random_device{}()};
    // The values fall in the half-open range [0, 1).
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

} // namespace

MeasureControls::MeasureControls(Form1Context &ctx, TlsLink &link, ResultsWindow results)
    : ctx_(ctx), link_(link), results_(std::move(results)) {}

QString MeasureControls::message(Message id, const std::vector<std::string> &values) const {
    return QString::fromStdString(messageText(id, ctx_.laser.LanguageMode, values));
}

void MeasureControls::connectSignals() {
    Form1Controls &c = ctx_.c;
    QObject::connect(c.SingleMeasure, &QPushButton::clicked, c.SingleMeasure, [this] {
        // The fault text is built at each click, so it follows the language in force at that
        // moment.
        const std::string fault = messageText(Message::MeasurementFault, ctx_.laser.LanguageMode);
        ctx_.guarded(fault.c_str(), [this] { singleMeasure(); });
    });
    // Only the operator's clicks run the handler; a release in code (stop, results window)
    // is seen by the running loop.
    QObject::connect(c.RepeatMeasure, &QPushButton::clicked, c.RepeatMeasure, [this](bool down) {
        const std::string fault = messageText(Message::MeasurementFault, ctx_.laser.LanguageMode);
        ctx_.guarded(fault.c_str(), [this, down] { repeatMeasure(down); });
    });
}

bool MeasureControls::stopWanted() const {
    // Outside a repeat loop this never asks for a stop. Inside one, either RepeatStop at 1 or an
    // unchecked toggle does.
    return repeatDepth_ > 0 && (ctx_.state.RepeatStop == 1 || !ctx_.c.RepeatMeasure->isChecked());
}

// The window's side of the core's cycle: waits keep the window's events running, a stop
// comes from the stop button or the repeat toggle, and the power meter's tuning is the
// laser link's set-wavelength step on Text4.
class MeasureControls::WindowHooks : public CycleHooks {
public:
    explicit WindowHooks(MeasureControls &controls) : controls_(controls) {}
    void wait(double ms) override { WaitMilliseconds(ms); }
    bool stopWanted(StopPoint where) override {
        // Only the power read also stops on a released toggle. Every other stop point waits for
        // RepeatStop, so a released toggle lets the current scan finish and the loop sees the
        // release afterwards.
        if (where == StopPoint::PowerRead)
            return controls_.stopWanted();
        return controls_.repeatDepth_ > 0 && controls_.ctx_.state.RepeatStop == 1;
    }
    // The cycle's wavelength argument is ignored; the link's own step sets the laser.
    void tuneLaser(double) override { controls_.link_.SetTlsWavelength(); }
    void progress(const MeasurementProgress &progress) override {
        // Each report updates the progress model and repaints the bar at once.
        controls_.progress_.update(progress);
        controls_.paintProgress();
    }
    // The stop button has stopped the scan already.
    bool stopScanOnStop() const override { return false; }

private:
    MeasureControls &controls_;
};

// The progress bar is up from a run's first scan report to the end of the run, also when a
// step throws.
class MeasureControls::ProgressScope {
public:
    explicit ProgressScope(MeasureControls &controls) : controls_(controls) {}
    ~ProgressScope() {
        controls_.progress_.end();
        controls_.paintProgress();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    MeasureControls &controls_;
};

void MeasureControls::paintProgress() {
    QProgressBar *bar = ctx_.c.MeasureProgress;
    bar->setValue(progress_.percent());
    bar->setFormat(QString::fromStdString(progress_.text(ctx_.laser.LanguageMode)));
    bar->setVisible(progress_.shown());
}

MeasurementRequest MeasureControls::requestFromFields() const {
    Form1Controls &c = ctx_.c;
    MeasurementRequest request;
    // The mode is chosen in this order: power meter, then align (laser spectrum), otherwise device
    // scan. RunMeasurement has already returned if none of the three boxes is ticked.
    if (c.CheckPowerMeter->isChecked())
        request.mode = MeasurementMode::PowerMeter;
    else if (c.CheckAlignMode->isChecked())
        request.mode = MeasurementMode::LaserSpectrum;
    else
        request.mode = MeasurementMode::Device;
    request.startNm = fieldOf(c.Text[1]);
    request.stopNm = fieldOf(c.Text[2]);
    request.speedNmPerS = fieldOf(c.Text[3]);
    request.averages = fieldOf(c.Text[6]);
    request.points = fieldOf(c.Text[7]);
    const int ch = ctx_.state.ChannelIndex;
    // ChannelIndex is 0 or 1 (clamped in RunMeasurement), while the request counts channels from
    // 1.
    request.channel = ch + 1;
    // Taking a background wins over removing one. Removal needs both the spectrum box and the
    // remove-background box ticked, and it copies that channel's stored background into the
    // request. With neither, the request keeps its default background handling.
    if (c.TakeBackground->isChecked()) {
        request.background = BackgroundHandling::TakeAsBackground;
    } else if (c.MeasureSpectrum->isChecked() && c.CheckRemoveBKG->isChecked()) {
        request.background = BackgroundHandling::Remove;
        request.backgroundDb = data_.BackgroundCh[ch];
    }
    request.powerMeterWavelengthNm = leadingNumber(c.Text[4]->text().toStdString());
    return request;
}

void MeasureControls::RunMeasurement(std::int32_t &result) {
    Form1Controls &c = ctx_.c;
    // Clears the outcome flags of any earlier measurement, because the callers read them after
    // this returns.
    failureDetail_.clear();
    persistentFailure_ = false;
    stoppedByOperator_ = false;
    // The channel is the first character of the combo's text read as a number counted from 1. A
    // text starting with "2" gives index 1, and a non-digit gives toInt 0, so -1, which is clamped
    // to 0.
    const int index = c.ChannelID->currentText().left(1).toInt() - 1;
    ctx_.state.ChannelIndex = std::clamp(index, 0, 1);
    const int ch = ctx_.state.ChannelIndex;
    // A ticked base-power box discards the channel's old base, so the next successful power
    // reading becomes the new base.
    if (c.BasePower->isChecked())
        data_.BasePowerTaken[ch] = 0;
    // With no mode ticked, the call counts as a success with nothing measured.
    if (!c.CheckPowerMeter->isChecked() && !c.CheckAlignMode->isChecked() &&
        !c.CheckKMRScanMode->isChecked()) {
        result = 1;
        return;
    }

    MeasurementResult measured;
    measured.request = requestFromFields();
    const MeasurementRequest &request = measured.request;
    WindowHooks hooks(*this);
    // The callers' ProgressScope ends what begin starts here.
    progress_.begin();
    paintProgress();
    MeasurementCycle cycle(ctx_.library, ctx_.state.AnalyzerHandle,
                           stepModeFor(ctx_.laser.SweepSettingCode));
    cycle.setUniform(uniformRandom);
    // Comparing ScansStopped before and after the run shows whether a stop happened during it. In
    // that case result keeps the caller's 0.
    const int stopsBefore = ctx_.state.ScansStopped;
    const CycleOutcome outcome = cycle.run(request, hooks, measured);
    // The scan failed because the operator stopped it: that is no fault to report, and the
    // stop's own confirmation is what the operator should read.
    if (outcome.status != MeasurementStatus::Ok && ctx_.state.ScansStopped != stopsBefore) {
        stoppedByOperator_ = true;
        return;
    }
    switch (request.mode) {
    case MeasurementMode::PowerMeter:
        result = powerMeterDone(outcome, measured) ? 1 : 0;
        break;
    case MeasurementMode::LaserSpectrum:
        result = spectrumDone(QStringLiteral("Scan Raw Code = "), outcome, measured) ? 1 : 0;
        break;
    case MeasurementMode::Device:
        result = spectrumDone(QStringLiteral("Scan KMR Code = "), outcome, measured) ? 1 : 0;
        // A failed fetch of the device's data reports the fetch's own code.
        if (outcome.status == MeasurementStatus::FetchFailed)
            result = outcome.libraryCode;
        break;
    }
}

bool MeasureControls::powerMeterDone(const CycleOutcome &outcome,
                                     const MeasurementResult &measured) {
    Form1Controls &c = ctx_.c;
    const int ch = ctx_.state.ChannelIndex;
    // A status of Ok without a reading still counts as a failure.
    if (outcome.status != MeasurementStatus::Ok || !measured.powerDbm) {
        failureDetail_ = "Power Meter Code = " + QString::number(outcome.libraryCode) + "\r\n" +
                         ctx_.pick("Please check status", "请检查状态");
        ctx_.info.show("Arial", kRed, failureDetail_);
        return false;
    }
    const float reading = *measured.powerDbm;
    // Only a successful reading becomes the channel's base.
    if (c.BasePower->isChecked() && data_.BasePowerTaken[ch] == 0) {
        data_.BasePower[ch] = reading;
        data_.BasePowerTaken[ch] = 1;
    }
    const bool ref0 = c.Ref0Power->isChecked();
    // With Ref0 ticked and a base taken, a reading of -12.5 dBm against a base of -10.0 dBm shows
    // -2.500. The unit label follows the Ref0 box alone.
    const float shown =
        (ref0 && data_.BasePowerTaken[ch] == 1) ? reading - data_.BasePower[ch] : reading;
    c.PLabel->setText(ref0 ? QStringLiteral("(dB)") : QStringLiteral("(dBm)"));
    c.Text[5]->setText(QString::fromStdString(formatFixed(shown, 3)));
    return true;
}

void MeasureControls::reportScanFailure(const QString &prefix, int code, bool fetch) {
    // Only the fetch case switches the font; the other cases keep the current font.
    if (fetch)
        ctx_.info.setFontName("Arial");
    ctx_.info.setColor(kRed);
    ctx_.info.setText(prefix + QString::number(code) + "\r\n" +
                      ctx_.pick("Please check status", "请检查状态"));
}

void MeasureControls::keepSpectrum(MeasurementResult &measured) {
    // LastIndex is the last point held, or -1 for an empty spectrum. Both arrays are moved out of
    // measured.
    data_.LastIndex = static_cast<std::int32_t>(measured.level.size()) - 1;
    data_.WavelengthData = std::move(measured.wavelengthNm);
    data_.PowerData = std::move(measured.level);
}

bool MeasureControls::spectrumDone(const QString &prefix, const CycleOutcome &outcome,
                                   MeasurementResult &measured) {
    Form1Controls &c = ctx_.c;
    const int ch = ctx_.state.ChannelIndex;
    switch (outcome.status) {
    case MeasurementStatus::Ok:
        break;
    case MeasurementStatus::StartFailed:
        reportScanFailure(prefix, outcome.startCode, false);
        return false;
    case MeasurementStatus::ScanFailed:
        reportScanFailure(prefix, outcome.libraryCode, false);
        // The detail is the report just written, so the caller's text repeats it under its own
        // heading.
        failureDetail_ = c.DisplayInfo->toPlainText();
        return false;
    case MeasurementStatus::Cancelled:
        failureDetail_ = message(Message::ScanStopped);
        return false;
    case MeasurementStatus::TimedOut:
        // A time-out shows the last poll status after the prefix, in place of a library code.
        failureDetail_ = prefix + QString::number(outcome.lastPollStatus) + "\r\n" +
                         message(Message::ScanTimedOut);
        return false;
    case MeasurementStatus::PointsRejected:
        // Not a library code: the length itself is what cannot be measured.
        failureDetail_ =
            message(Message::DataLengthRefused,
                    {std::to_string(outcome.rejectedPoints), std::to_string(kMaxPoints)});
        return false;
    case MeasurementStatus::FetchFailed:
        reportScanFailure(prefix, outcome.startCode, true);
        return false;
    case MeasurementStatus::NoData:
        failureDetail_ = message(Message::ScanNoData);
        return false;
    case MeasurementStatus::BackgroundMissing:
    case MeasurementStatus::BackgroundTooShort:
        // The spectrum is still kept, but the failure is marked persistent so that a repeat run
        // gives up instead of retrying.
        keepSpectrum(measured);
        failureDetail_ = message(outcome.status == MeasurementStatus::BackgroundMissing
                                     ? Message::BackgroundMissing
                                     : Message::BackgroundTooShort);
        ctx_.info.show("Arial", kRed, failureDetail_);
        persistentFailure_ = true;
        return false;
    default:
        failureDetail_ =
            message(Message::MeasurementFailed, {MeasurementStatusName(outcome.status)});
        return false;
    }
    keepSpectrum(measured);
    // A device scan that neither takes a background nor has the spectrum box ticked leaves
    // DataKind at its earlier value.
    if (measured.request.mode == MeasurementMode::LaserSpectrum) {
        data_.DataKind = 1;
    } else if (measured.request.background == BackgroundHandling::TakeAsBackground) {
        // The background is copied from the PowerData just kept, so the stored background matches
        // what is plotted.
        data_.BackgroundCh[ch] = data_.PowerData;
        data_.DataKind = 2;
        data_.BackgroundTaken = 1;
        ctx_.state.BackgroundTaken = 1;
    } else if (c.MeasureSpectrum->isChecked()) {
        data_.DataKind = 3;
    }
    return true;
}

void MeasureControls::showResultsWindow() {
    Form2 &f = results_();
    f.show();
    // The limit texts are set only while no measurement has succeeded, 1 nm inside the laser's
    // range at each end. A 1520–1570 nm laser gives "1521" and "1569".
    if (ctx_.state.MeasureCount == 0)
        f.setLimitTexts(limitText(ctx_.laser.LaserMinWavelengthNm + 1.0f),
                        limitText(ctx_.laser.LaserMaxWavelengthNm - 1.0f));
}

HeldSpectrum MeasureControls::heldSpectrum() const {
    // n is the number of points held, 0 when LastIndex is -1. Each span is cut to its own vector's
    // size, so a shorter array is never read past its end.
    const std::size_t n = static_cast<std::size_t>(std::max(0, data_.LastIndex + 1));
    return {std::span<const float>(data_.WavelengthData.data(),
                                   std::min(n, data_.WavelengthData.size())),
            std::span<const float>(data_.PowerData.data(), std::min(n, data_.PowerData.size()))};
}

void MeasureControls::analyseAndPlot() {
    Form1Controls &c = ctx_.c;
    Form2 &f = results_();
    const HeldSpectrum held = heldSpectrum();
    const std::span<const float> wavelength = held.wavelength;
    const std::span<const float> power = held.level;
    // A background measurement is only plotted. The analysis results and the channel table keep
    // their earlier content.
    if (!c.TakeBackground->isChecked()) {
        AnalysisInput in;
        in.wavelength = wavelength;
        in.power = power;
        in.dBDownText = c.Text[8]->text().toStdString();
        in.lowerLimitText = f.lowerLimitText().toStdString();
        in.upperLimitText = f.upperLimitText().toStdString();
        in.direction = ctx_.state.MeasureDirection;
        in.languageMode = ctx_.laser.LanguageMode;
        const AnalysisOutcome out = AnalyzeSpectrum(in, data_.Results);
        data_.ChannelCount = out.channelCount;
        ctx_.info.setText(QString::fromStdString(out.displayInfo));
        if (out.analysed)
            f.setLimitPowerTexts(QString::fromStdString(out.lowerILText),
                                 QString::fromStdString(out.upperILText));
        // When no channel is found, setChannelResults receives a count of 0 instead of the table
        // being filled.
        if (data_.ChannelCount > 0)
            f.FillChannelTable(data_.Results, data_.ChannelCount);
        else
            f.setChannelResults(data_.Results, 0);
    }
    // PlotSpectrum receives the DataKind that spectrumDone set for this measurement, or the
    // earlier one if it left it unchanged.
    f.PlotSpectrum(wavelength, power, data_.DataKind);
}

void MeasureControls::afterRun() {
    Form1Controls &c = ctx_.c;
    // With a laser in use, its emission and sweep buttons are enabled again; without one, the
    // start, stop and speed fields are.
    if (c.CheckTLS->isChecked())
        setEnabled({c.TLSOnOff, c.StartStopSweep}, true);
    else
        setEnabled({c.Text[1], c.Text[2], c.Text[3]}, true);
    setEnabled({c.StopKMRScan}, false);
}

void MeasureControls::singleMeasure() {
    Form1Controls &c = ctx_.c;
    // A second click while a measurement waits would start a scan on a busy module.
    if (busy_)
        return;
    // All three are disabled first, and the stop button comes back only for a device scan.
    setEnabled({c.TLSOnOff, c.StartStopSweep, c.StopKMRScan}, false);
    if (c.CheckKMRScanMode->isChecked())
        setEnabled({c.StopKMRScan}, true);
    const bool spectrum = c.CheckAlignMode->isChecked() || c.CheckKMRScanMode->isChecked();
    if (spectrum)
        showResultsWindow();
    // result starts at 0, as RunMeasurement requires.
    std::int32_t result = 0;
    {
        // The braces end both scopes before the result is handled, so the bar is hidden and busy_
        // cleared before any analysis, plotting or failure text.
        const BusyScope busy(busy_);
        const ProgressScope progress(*this);
        RunMeasurement(result);
    }
    // MeasureCount rises only on success here, so the results window's limit texts are set again
    // until one measurement has succeeded.
    if (result == 1) {
        if (spectrum)
            analyseAndPlot();
        ++ctx_.state.MeasureCount;
        afterRun();
    } else if (stoppedByOperator_) {
        showStopConfirmation(ctx_, kStoppedCode);
    } else {
        QString text = ctx_.pick("Scan data failed", "扫描数据失败");
        if (!failureDetail_.isEmpty())
            text += "\r\n" + failureDetail_;
        // Red also where the cycle wrote no report of its own (a refused length, a time-out).
        ctx_.info.setColor(kRed);
        ctx_.info.setText(text);
    }
}

void MeasureControls::lockRepeatSettings(bool lock) {
    Form1Controls &c = ctx_.c;
    // Only the controls of the ticked mode are locked or unlocked; the boxes of the other modes
    // keep their state.
    if (c.CheckPowerMeter->isChecked())
        setEnabled({c.CheckPowerMeter, c.Text[4]}, !lock);
    if (c.CheckAlignMode->isChecked())
        setEnabled({c.CheckAlignMode}, !lock);
    if (c.CheckKMRScanMode->isChecked())
        setEnabled({c.CheckKMRScanMode, c.CheckRemoveBKG, c.TakeBackground, c.MeasureSpectrum,
                    c.Text[6], c.Text[7]},
                   !lock);
}

void MeasureControls::repeatMeasure(bool down) {
    Form1Controls &c = ctx_.c;
    // Each press or release clears RepeatStop, so an earlier stop does not end the new run.
    ctx_.state.RepeatStop = 0;
    setEnabled({c.TLSOnOff, c.StartStopSweep}, false);
    if (c.CheckKMRScanMode->isChecked())
        setEnabled({c.StopKMRScan}, true);
    const bool spectrum = c.CheckAlignMode->isChecked() || c.CheckKMRScanMode->isChecked();
    if (spectrum)
        showResultsWindow();
    // The file name comes from the local time of the click; localtime_r is the POSIX reentrant
    // form.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string fileName = repeatResultsFileName(local);
    // A release starts no run: the file of the latest run stays the one it wrote to.
    if (down)
        repeatFileName_ = fileName;
    lockRepeatSettings(down);

    // record numbers the saved runs. Saving stops once record reaches the int16 maximum, so
    // records 0 to 32766 are written and the number never wraps.
    std::int16_t record = 0;
    int failures = 0;
    // Both scopes are optional so they can be ended explicitly before afterRun, progress first and
    // then depth.
    std::optional<DepthScope> running(std::in_place, repeatDepth_);
    // A release that enters here while the run measures leaves the bar to that run.
    std::optional<ProgressScope> progress;
    if (c.RepeatMeasure->isChecked())
        progress.emplace(*this);
    // The toggle is re-read on every pass, so a release by the operator or in code ends the loop
    // after the current measurement.
    while (c.RepeatMeasure->isChecked()) {
        std::int32_t result = 0;
        {
            const BusyScope busy(busy_);
            RunMeasurement(result);
        }
        if (result != 1 && stoppedByOperator_) {
            showStopConfirmation(ctx_, kStoppedCode);
            break;
        }
        if (result != 1) {
            ++failures;
            QString text = ctx_.pick("Reading Data failed", "读取数据失败");
            if (!failureDetail_.isEmpty())
                text += "\r\n" + failureDetail_;
            // With the limit of 3, two failures followed by a success reset the count, while three
            // failures in a row give up. A missing background gives up at once.
            const bool giveUp = persistentFailure_ || failures >= kRepeatFailureLimit;
            if (giveUp)
                text += "\r\n" + message(Message::RepeatEnded);
            ctx_.info.setFontSize(12);
            ctx_.info.setColor(kRed);
            ctx_.info.setText(text);
            if (giveUp) {
                // Unticking in code does not run the handler, which is why the settings are
                // unlocked after the loop.
                setChecked({c.RepeatMeasure}, false);
                break;
            }
            // A stop between failures ends the loop without retrying.
            if (ctx_.state.RepeatStop == 1)
                break;
            continue;
        }
        failures = 0;
        if (spectrum) {
            analyseAndPlot();
            Form2 &f = results_();
            // The record number advances even when the append fails, so each number stays tied to
            // one run.
            if (f.RepeatSave() == 1 && record < std::numeric_limits<std::int16_t>::max()) {
                const SaveStatus saved = AppendRepeatResults(record, fileName, data_.Results);
                ++record;
                if (!saved.ok)
                    ctx_.info.show("Arial", kRed,
                                   QString::fromStdString(saved.text(ctx_.laser.LanguageMode)));
            }
        }
        // RepeatStop is checked after analysis and saving, so a stop during a successful
        // measurement still shows and saves that run.
        if (ctx_.state.RepeatStop == 1)
            break;
    }
    progress.reset();
    running.reset();
    afterRun();
    // MeasureCount counts a repeat run once, however many measurements or failures it had.
    ++ctx_.state.MeasureCount;
    // A release in code (stop button, results window, a run that gave up) never ran the
    // handler: the settings locked for the run are unlocked here.
    if (!c.RepeatMeasure->isChecked())
        lockRepeatSettings(false);
}

} // namespace kmrdemo
