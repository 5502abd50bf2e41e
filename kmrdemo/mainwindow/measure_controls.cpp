#include "mainwindow/measure_controls.h"

#include "station_names.h"
#include "laser/event_wait.h"
#include "laser/tls_link.h"
#include "mainwindow/form1_context.h"
#include "mainwindow/widget_state.h"
#include "measure/cycle_steps.h"
#include "results/form2.h"
#include "results/repeat_results_file.h"
#include "text/number_text.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <random>

namespace kmrdemo {

using namespace wincolor;

namespace {

// Slots offered to the align-mode fetch: the library delivers the scan's whole sample count,
// which a fixed-step scan can push past 20001.
constexpr int kAlignSlots = 65536;
constexpr int kAlignRequest = 20001;
constexpr int kMaxDataLength = 20001;
constexpr int kScanPollMs = 10;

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

class DepthScope {
public:
    explicit DepthScope(int &depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope &) = delete;
    DepthScope &operator=(const DepthScope &) = delete;

private:
    int &depth_;
};

double uniformRandom() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

} // namespace

MeasureControls::MeasureControls(Form1Context &ctx, TlsLink &link, ResultsWindow results)
    : ctx_(ctx), link_(link), results_(std::move(results)) {}

void MeasureControls::connectSignals() {
    Form1Controls &c = ctx_.c;
    QObject::connect(c.SingleMeasure, &QPushButton::clicked, c.SingleMeasure,
                     [this] { ctx_.guarded("Measurement failed", [this] { singleMeasure(); }); });
    // Only the operator's clicks run the handler; a release in code (stop, results window)
    // is seen by the running loop.
    QObject::connect(c.RepeatMeasure, &QPushButton::clicked, c.RepeatMeasure, [this](bool down) {
        ctx_.guarded("Measurement failed", [this, down] { repeatMeasure(down); });
    });
}

bool MeasureControls::stopWanted() const {
    return repeatDepth_ > 0 && (ctx_.state.RepeatStop == 1 || !ctx_.c.RepeatMeasure->isChecked());
}

void MeasureControls::RunMeasurement(std::int32_t &result) {
    Form1Controls &c = ctx_.c;
    failureDetail_.clear();
    persistentFailure_ = false;
    const int index = c.ChannelID->currentText().left(1).toInt() - 1;
    ctx_.state.ChannelIndex = std::clamp(index, 0, 1);
    const int ch = ctx_.state.ChannelIndex;
    if (c.BasePower->isChecked())
        data_.BasePowerTaken[ch] = 0;

    if (c.CheckPowerMeter->isChecked()) {
        result = powerMeter() ? 1 : 0;
    } else if (c.CheckAlignMode->isChecked()) {
        result = alignSpectrum() ? 1 : 0;
    } else if (c.CheckKMRScanMode->isChecked()) {
        deviceSpectrum(result);
    } else {
        result = 1;
    }
}

bool MeasureControls::powerMeter() {
    Form1Controls &c = ctx_.c;
    const int ch = ctx_.state.ChannelIndex;
    link_.SetTlsWavelength();
    WaitMilliseconds(200);
    float reading = 0.0f;
    int code = 0;
    for (int attempt = 0; attempt < kPowerReadAttempts; ++attempt) {
        code = ctx_.library.Read_PowerMeter(ctx_.state.AnalyzerHandle, ch, &reading);
        if (code == 1)
            break;
        if (stopWanted())
            break;
        WaitMilliseconds(50);
    }
    if (code != 1) {
        failureDetail_ = "Power Meter Code = " + QString::number(code) + "\r\n" +
                         ctx_.pick("Please check status", "请检查状态");
        ctx_.info.show("Arial", kRed, failureDetail_);
        return false;
    }
    // Only a successful reading becomes the channel's base.
    if (c.BasePower->isChecked() && data_.BasePowerTaken[ch] == 0) {
        data_.BasePower[ch] = reading;
        data_.BasePowerTaken[ch] = 1;
    }
    const bool ref0 = c.Ref0Power->isChecked();
    const float shown =
        (ref0 && data_.BasePowerTaken[ch] == 1) ? reading - data_.BasePower[ch] : reading;
    c.PLabel->setText(ref0 ? QStringLiteral("(dB)") : QStringLiteral("(dBm)"));
    c.Text[5]->setText(QString::fromStdString(formatFixed(shown, 3)));
    return true;
}

void MeasureControls::reportScanFailure(const QString &prefix, int code, bool fetch) {
    if (fetch)
        ctx_.info.setFontName("Arial");
    ctx_.info.setColor(kRed);
    ctx_.info.setText(prefix + QString::number(code) + "\r\n" +
                      ctx_.pick("Please check status", "请检查状态"));
}

bool MeasureControls::pollScanDone(const QString &prefix, double limitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(limitMs));
    for (;;) {
        const int status = ctx_.library.Is_Scan_Done(ctx_.state.AnalyzerHandle);
        if (status == 1)
            return true;
        if (status < 0) {
            reportScanFailure(prefix, status, false);
            failureDetail_ = ctx_.c.DisplayInfo->toPlainText();
            return false;
        }
        if (repeatDepth_ > 0 && ctx_.state.RepeatStop == 1) {
            failureDetail_ = ctx_.pick("Scan stopped", "扫描已停止");
            return false;
        }
        if (Clock::now() >= deadline) {
            ctx_.library.Stop_Scan(ctx_.state.AnalyzerHandle);
            failureDetail_ = prefix + QString::number(status) + "\r\n" +
                             ctx_.pick("The scan did not finish in time", "扫描未在规定时间内完成");
            return false;
        }
        // Short: the wait bounds how late a finished scan is noticed, it adds no settling time.
        WaitMilliseconds(kScanPollMs);
    }
}

bool MeasureControls::alignSpectrum() {
    Form1Controls &c = ctx_.c;
    const QString prefix = QStringLiteral("Scan Raw Code = ");
    const std::int32_t start = fieldOf(c.Text[1]), stop = fieldOf(c.Text[2]),
                       speed = fieldOf(c.Text[3]);
    const int code = ctx_.library.AlignMode_Scan(ctx_.state.AnalyzerHandle, start, stop, speed,
                                                 ctx_.state.ChannelIndex,
                                                 stepModeFor(ctx_.laser.SweepSettingCode));
    if (code != 1) {
        reportScanFailure(prefix, code, false);
        return false;
    }
    if (!pollScanDone(prefix, scanPollLimitMs(start, stop, speed, 1)))
        return false;
    std::vector<float> wavelength(kAlignSlots), power(kAlignSlots);
    int count = kAlignRequest;
    const int fetched =
        ctx_.library.Get_AlignMode_Data(ctx_.state.AnalyzerHandle, wavelength.data(), power.data(),
                                        &count, ctx_.state.ChannelIndex);
    if (fetched != 1) {
        reportScanFailure(prefix, code, true);
        return false;
    }
    count = std::clamp(count, 0, kAlignSlots);
    if (count < 1) {
        failureDetail_ = ctx_.pick("The scan delivered no data", "扫描没有返回数据");
        return false;
    }
    wavelength.resize(count);
    power.resize(count);
    data_.WavelengthData = std::move(wavelength);
    data_.PowerData = std::move(power);
    data_.LastIndex = count - 1;
    picometresToNanometres(data_.WavelengthData);
    replaceAlignTail(data_.PowerData, uniformRandom);
    data_.DataKind = 1;
    return true;
}

void MeasureControls::deviceSpectrum(std::int32_t &result) {
    Form1Controls &c = ctx_.c;
    const QString prefix = QStringLiteral("Scan KMR Code = ");
    const int ch = ctx_.state.ChannelIndex;
    const std::int32_t start = fieldOf(c.Text[1]), stop = fieldOf(c.Text[2]),
                       speed = fieldOf(c.Text[3]), average = fieldOf(c.Text[6]),
                       length = fieldOf(c.Text[7]);
    const int code = ctx_.library.Start_Scan(ctx_.state.AnalyzerHandle, start, stop, speed, average,
                                             length, ch, stepModeFor(ctx_.laser.SweepSettingCode));
    if (code != 1) {
        reportScanFailure(prefix, code, false);
        result = 0;
        return;
    }
    if (!pollScanDone(prefix, scanPollLimitMs(start, stop, speed, average))) {
        result = 0;
        return;
    }
    if (length < 1 || length > kMaxDataLength) { // the library accepted what it should not
        failureDetail_ = prefix + QString::number(length);
        result = 0;
        return;
    }
    std::vector<float> wavelength(length), power(length);
    const int fetched = ctx_.library.Get_ScanData(ctx_.state.AnalyzerHandle, wavelength.data(),
                                                  power.data(), length, ch);
    if (fetched != 1) {
        reportScanFailure(prefix, code, true);
        result = fetched;
        return;
    }
    data_.WavelengthData = std::move(wavelength);
    data_.PowerData = std::move(power);
    data_.LastIndex = length - 1;
    picometresToNanometres(data_.WavelengthData);

    if (c.TakeBackground->isChecked()) {
        data_.BackgroundCh[ch] = data_.PowerData;
        data_.DataKind = 2;
        data_.BackgroundTaken = 1;
        ctx_.state.BackgroundTaken = 1;
    } else if (c.MeasureSpectrum->isChecked()) {
        if (c.CheckRemoveBKG->isChecked()) {
            const std::vector<float> &background = data_.BackgroundCh[ch];
            if (!removeBackground(data_.PowerData, background)) {
                failureDetail_ =
                    background.empty()
                        ? ctx_.pick("No background was taken on this channel\r\n"
                                    "Please take a background first",
                                    "此通道没有背景数据\r\n请先测量背景")
                        : ctx_.pick("The background of this channel has fewer points than "
                                    "the spectrum\r\nPlease take a background again",
                                    "此通道的背景点数少于光谱点数\r\n请重新测量背景");
                ctx_.info.show("Arial", kRed, failureDetail_);
                persistentFailure_ = true;
                result = 0;
                return;
            }
        }
        data_.DataKind = 3;
    }
    result = 1;
}

void MeasureControls::showResultsWindow() {
    Form2 &f = results_();
    f.show();
    if (ctx_.state.MeasureCount == 0)
        f.setLimitTexts(QString::number(ctx_.laser.LaserMinWavelengthNm + 1.0f),
                        QString::number(ctx_.laser.LaserMaxWavelengthNm - 1.0f));
}

void MeasureControls::analyseAndPlot() {
    Form1Controls &c = ctx_.c;
    Form2 &f = results_();
    const std::size_t n = static_cast<std::size_t>(std::max(0, data_.LastIndex + 1));
    const std::span<const float> wavelength(data_.WavelengthData.data(),
                                            std::min(n, data_.WavelengthData.size()));
    const std::span<const float> power(data_.PowerData.data(), std::min(n, data_.PowerData.size()));
    if (!c.TakeBackground->isChecked()) {
        AnalysisInput in;
        in.wavelength = wavelength;
        in.power = power;
        in.dBDownText = c.Text[8]->text().toStdString();
        in.lowerLimitText = f.lowerLimitText().toStdString();
        in.upperLimitText = f.upperLimitText().toStdString();
        in.direction = ctx_.state.MeasureDirection;
        const AnalysisOutcome out = AnalyzeSpectrum(in, data_.Results);
        data_.ChannelCount = out.channelCount;
        ctx_.info.setText(QString::fromStdString(out.displayInfo));
        if (out.analysed)
            f.setLimitPowerTexts(QString::fromStdString(out.lowerILText),
                                 QString::fromStdString(out.upperILText));
        if (data_.ChannelCount > 0)
            f.FillChannelTable(data_.Results, data_.ChannelCount);
        else
            f.setChannelResults(data_.Results, 0);
    }
    f.PlotSpectrum(wavelength, power, data_.DataKind);
}

void MeasureControls::afterRun() {
    Form1Controls &c = ctx_.c;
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
    setEnabled({c.TLSOnOff, c.StartStopSweep, c.StopKMRScan}, false);
    if (c.CheckKMRScanMode->isChecked())
        setEnabled({c.StopKMRScan}, true);
    const bool spectrum = c.CheckAlignMode->isChecked() || c.CheckKMRScanMode->isChecked();
    if (spectrum)
        showResultsWindow();
    std::int32_t result = 0;
    {
        const BusyScope busy(busy_);
        RunMeasurement(result);
    }
    if (result == 1) {
        if (spectrum)
            analyseAndPlot();
        ++ctx_.state.MeasureCount;
        afterRun();
    } else {
        QString text = ctx_.pick("Scan data failed", "扫描数据失败");
        if (!failureDetail_.isEmpty())
            text += "\r\n" + failureDetail_;
        ctx_.info.setText(text);
    }
}

void MeasureControls::lockRepeatSettings(bool lock) {
    Form1Controls &c = ctx_.c;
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
    ctx_.state.RepeatStop = 0;
    setEnabled({c.TLSOnOff, c.StartStopSweep}, false);
    if (c.CheckKMRScanMode->isChecked())
        setEnabled({c.StopKMRScan}, true);
    const bool spectrum = c.CheckAlignMode->isChecked() || c.CheckKMRScanMode->isChecked();
    if (spectrum)
        showResultsWindow();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string fileName = repeatResultsFileName(local);
    repeatFileName_ = fileName;
    lockRepeatSettings(down);

    std::int16_t record = 0;
    int failures = 0;
    std::optional<DepthScope> running(std::in_place, repeatDepth_);
    while (c.RepeatMeasure->isChecked()) {
        std::int32_t result = 0;
        {
            const BusyScope busy(busy_);
            RunMeasurement(result);
        }
        if (result != 1) {
            ++failures;
            QString text = ctx_.pick("Reading Data failed", "读取数据失败");
            if (!failureDetail_.isEmpty())
                text += "\r\n" + failureDetail_;
            const bool giveUp = persistentFailure_ || failures >= kRepeatFailureLimit;
            if (giveUp)
                text += "\r\n" + ctx_.pick("Repeat measurement ended", "重复测量已结束");
            ctx_.info.setFontSize(12);
            ctx_.info.setColor(kRed);
            ctx_.info.setText(text);
            if (giveUp) {
                setChecked({c.RepeatMeasure}, false);
                break;
            }
            if (ctx_.state.RepeatStop == 1)
                break;
            continue;
        }
        failures = 0;
        if (spectrum) {
            analyseAndPlot();
            Form2 &f = results_();
            if (f.RepeatSave() == 1 && record < std::numeric_limits<std::int16_t>::max()) {
                const SaveStatus saved = AppendRepeatResults(record, fileName, data_.Results);
                ++record;
                if (!saved.ok)
                    ctx_.info.show("Arial", kRed, QString::fromStdString(saved.message));
            }
        }
        if (ctx_.state.RepeatStop == 1)
            break;
    }
    running.reset();
    afterRun();
    ++ctx_.state.MeasureCount;
    // A release in code (stop button, results window, a run that gave up) never ran the
    // handler: the settings locked for the run are unlocked here.
    if (!c.RepeatMeasure->isChecked())
        lockRepeatSettings(false);
}

} // namespace kmrdemo
