// The main window's measurements: one in the ticked mode (RunMeasurement, the core's cycle
// on the window's fields), the SingleMeasure click and the RepeatMeasure toggle. Waits
// process window events, so the stop button, the toggle and the results window stay usable.
#pragma once

#include "mainwindow/measure_progress_view.h"
#include "measure/spectrum_analysis.h"
#include "measurement/measurement_cycle.h"
#include "results/form2.h"
#include "ui/message_texts.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace station {
class TlsLink;
} // namespace station

namespace kmrdemo {

using namespace station;

struct Form1Context;
class Form2;

// The spectrum arrays and per-channel values the cycle keeps for the whole run.
struct MeasurementData {
    std::vector<float> WavelengthData; // nm
    std::vector<float> PowerData;      // dBm; dB after background removal
    std::int32_t LastIndex = -1;
    std::vector<float> BackgroundCh[2]; // by channel index
    std::int16_t BackgroundTaken = 0;
    std::int16_t DataKind = 0; // 1 laser power, 2 background, 3 device spectrum
    std::int16_t BasePowerTaken[2] = {0, 0};
    float BasePower[2] = {0.0f, 0.0f};
    std::int32_t ChannelCount = 0;
    ChannelResults Results;
};

class MeasureControls {
public:
    using ResultsWindow = std::function<Form2 &()>;
    MeasureControls(Form1Context &ctx, TlsLink &link, ResultsWindow results);
    void connectSignals();

    // result: set to 0 by the caller; 1 on success, the fetch's code when the device
    // scan's data fetch fails, 0 on every other failure.
    void RunMeasurement(std::int32_t &result);
    void singleMeasure();
    void repeatMeasure(bool down);

    MeasurementData &data() { return data_; }
    // The spectrum the arrays hold, points 0..LastIndex.
    HeldSpectrum heldSpectrum() const;
    // The file of the latest repeat run (in the current folder).
    const std::string &repeatFileName() const { return repeatFileName_; }

    // Power-meter reads tried before the reading counts as failed.
    static constexpr int kPowerReadAttempts = MeasurementCycle::kPowerReadAttempts;
    // Failed measurements in a row after which a repeat run gives up.
    static constexpr int kRepeatFailureLimit = 3;

private:
    class WindowHooks;
    class ProgressScope;
    MeasurementRequest requestFromFields() const;
    // The cycle's outcome turned into the window's data and messages; true on success.
    bool powerMeterDone(const CycleOutcome &outcome, const MeasurementResult &measured);
    bool spectrumDone(const QString &prefix, const CycleOutcome &outcome,
                      MeasurementResult &measured);
    void keepSpectrum(MeasurementResult &measured);
    // During a repeat run: the stop button was pressed or the toggle released.
    bool stopWanted() const;
    void reportScanFailure(const QString &prefix, int code, bool fetch);
    // One of the program's own messages in the language in force.
    QString message(Message id, const std::vector<std::string> &values = {}) const;
    void showResultsWindow();
    void analyseAndPlot();
    void lockRepeatSettings(bool lock);
    void afterRun();
    void paintProgress();

    Form1Context &ctx_;
    TlsLink &link_;
    ResultsWindow results_;
    MeasurementData data_;
    MeasureProgressView progress_;
    std::string repeatFileName_;
    // Why the last measurement failed, beyond the fixed texts (empty: nothing more to say).
    QString failureDetail_;
    // The last failure cannot be mended by trying again (a missing background).
    bool persistentFailure_ = false;
    // The last measurement ended because the operator's stop button stopped its scan.
    bool stoppedByOperator_ = false;
    int repeatDepth_ = 0; // repeat loops running (a press during a run nests one)
    bool busy_ = false;   // a measurement is waiting for the module
};

} // namespace kmrdemo
