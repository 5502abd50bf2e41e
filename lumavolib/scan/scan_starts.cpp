#include "scan/scan_starts.h"

#include "base/model_profile.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "protocol/exchanges.h"
#include "protocol/frame.h"
#include "protocol/send.h"
#include "scan/scan_texts.h"
#include "scan/scan_worker.h"
#include "slots/lumavo_lib_app.h"

#include <chrono>

namespace lumavo {

namespace {

constexpr int kJobFullScan = 3;
constexpr int kJobSingleChannel = 8;
constexpr int kJobLogging = 9;
constexpr int kMaxSweepWholeSeconds = 20;
constexpr int kMaxDataLength = 20001;
constexpr int kMaxAverageCount = 255;
// A running worker is given this long to notice StopFlag before it is forgotten.
constexpr std::chrono::milliseconds kStopGrace{100};

bool SingleDetectorModel(int modelType) {
    return ProfileOf(modelType).detectors == 1;
}

// The export's whole-second duration test. A zero speed has no duration: out of range.
bool SweepTooLong(int startWL, int stopWL, int sweepSpeed) {
    if (sweepSpeed == 0)
        return true;
    return (static_cast<long long>(stopWL) - startWL) / sweepSpeed > kMaxSweepWholeSeconds;
}

// CKIN; 1 when the module answered and sees the laser, else the export's code.
int CheckLaserInput(CLumavoLibApp &app, Slot &slot, const char *noLightText) {
    SettlePreviousWorker(slot);
    // A stopped job's sweep or block may still be on its way: let it pass first.
    slot.owed.Settle(slot.link, kCommandReplyBudget);
    app.Slots.CommandAck[slot.index] = -4;
    CkinExchange(slot.protocol);
    if (app.Slots.CommandAck[slot.index].load() == -4)
        return -4;
    if (app.Slots.TlsOn[slot.index].load() == 0) {
        app.ReportFailure(noLightText);
        return -8;
    }
    return 1;
}

// The steps every job takes before it runs: the laser check, then the job marked running.
// 1, or the export's code. The caller holds the slot's JobStart lock; a job that still
// runs refuses the start before anything goes to the module.
int BeginJob(CLumavoLibApp &app, Slot &slot, int jobKind, const char *noLightText) {
    if (app.Slots.WorkerId[slot.index].load() != 0) {
        app.ReportFailure(kJobRunningText);
        return kErrorJobRunning;
    }
    const int input = CheckLaserInput(app, slot, noLightText);
    if (input != 1)
        return input;
    app.Slots.JobKind[slot.index] = jobKind;
    app.Slots.ScanStatus[slot.index] = 0;
    return 1;
}

int StartJob(CLumavoLibApp &app, Slot &slot, int jobKind, const char *noLightText) {
    std::lock_guard starting(app.JobStart[slot.index]);
    const int begun = BeginJob(app, slot, jobKind, noLightText);
    if (begun != 1)
        return begun;
    if (!StartWorker(slot)) {
        app.ReportFailure(kWorkerFailedText);
        return -4;
    }
    return 1;
}

int Refuse(CLumavoLibApp &app, int code, const char *text) {
    app.ReportFailure(text);
    return code;
}

// The data channel of detector 0 or 1; -1 for any other number.
int DetectorChannel(int channel) {
    if (channel == 0)
        return kChannelSign;
    if (channel == 1)
        return kChannelTias;
    return -1;
}

void StoreSweep(ScanSettings &settings, int startWL, int stopWL, int sweepSpeed, int averageCount,
                int rawMode, int stepMode) {
    settings.StartWL = startWL;
    settings.StopWL = stopWL;
    settings.SweepSpeed = sweepSpeed;
    settings.AverageCount = averageCount;
    settings.RawMode = rawMode;
    settings.StepMode = stepMode;
}

void StoreLogging(ScanSettings &settings, int logPoints, int logCodeA, int logCodeB) {
    settings.LogPoints = logPoints;
    settings.LogCodeA = logCodeA;
    settings.LogCodeB = logCodeB;
    settings.RawMode = 0;
    settings.StepMode = 0;
}

// Stops the slot's worker; one that does not end within the grace time is forgotten.
// True when it was forgotten.
bool StopWorker(CLumavoLibApp &app, int s) {
    app.Slots.StopFlag[s] = 1;
    if (app.Workers[s].WaitEnded(kStopGrace))
        app.Workers[s].JoinIfEnded();
    if (app.Slots.WorkerId[s].load() == 0)
        return false;
    app.Slots.WorkerId[s] = 0;
    app.Slots.JobKind[s] = 0;
    return true;
}

// A logging job without a reading has ended: its status says why, never "running".
void EndFailedLogging(CLumavoLibApp &app, int s, int reason) {
    if (app.Slots.ScanStatus[s].load() == 0)
        app.Slots.ScanStatus[s] = reason;
}

} // namespace

int StartScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
              int averageCount, int dataLength, int channel, int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    if (!(startWL < stopWL && sweepSpeed > 0 && startWL > 0 && stopWL > 0 && dataLength >= 1 &&
          dataLength <= kMaxDataLength && averageCount >= 1 && averageCount <= kMaxAverageCount))
        return Refuse(app, -2, kBadParameterText);
    if (app.Docs[s].CheckCalibrationRange(startWL, stopWL) != 0)
        return -3;

    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, averageCount, 0, stepMode);
    settings.DataLength = dataLength;
    settings.Channel = channel;

    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, -3, kSweepOutOfRangeText);
    const int model = settings.ModelType.load();
    // A negative channel has no detector either.
    if (channel < 0 || (SingleDetectorModel(model) ? channel != 0 : channel > 1))
        return Refuse(app, -22, kChannelOutOfRangeText);
    if (app.Slots.Connected[s].load() == 0)
        return Refuse(app, -5, kNotConnectedText);
    const int clockKind = app.Docs[s].ClockKind;
    if (clockKind < 0 || clockKind > 2)
        return Refuse(app, kErrorUnknownClockKind, kUnknownClockKindText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobFullScan, kNoLightScanText);
}

int StartScanRaw(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                 int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, 1, 1, stepMode);
    settings.Channel = 0;
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, -3, kSweepOutOfRangeText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobSingleChannel, kNoTlsScanText);
}

int AlignModeScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                  int channel, int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    if (app.Docs[s].CheckCalibrationRange(startWL, stopWL) != 0)
        return -3;
    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, 1, 1, stepMode);
    const int detector = DetectorChannel(channel);
    if (detector < 0)
        return Refuse(app, -22, kChannelOutOfRangeText);
    settings.Channel = detector;
    if (SingleDetectorModel(settings.ModelType.load()) && settings.Channel.load() != 0)
        return Refuse(app, -22, kChannelOutOfRangeText);
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, -3, kSweepOutOfRangeText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobSingleChannel, kNoTlsScanText);
}

int ChannelScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                int averageCount, int channelCode, int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, averageCount, 0, stepMode);
    settings.Channel = channelCode;
    // Only the four data channels have a block request to fetch them with.
    if (channelCode < kChannelSign || channelCode > kChannelTias)
        return Refuse(app, -22, kChannelOutOfRangeText);
    // The module averages 1..255 sweeps (one byte of the sweep frame), as the full scan checks.
    if (averageCount < 1 || averageCount > kMaxAverageCount)
        return Refuse(app, -2, kBadParameterText);
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, -3, kSweepOutOfRangeText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobSingleChannel, kNoTlsChannelText);
}

int StartLoggingData(CLumavoLibApp &app, int handle, int logPoints, int logCodeA, int logCodeB,
                     int channelCode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    ScanSettings &settings = app.Settings[s];
    StoreLogging(settings, logPoints, logCodeA, logCodeB);
    settings.Channel = channelCode;
    Slot slot = app.SlotAt(s);
    std::lock_guard logging(app.JobStart[s]);
    const int begun = BeginJob(app, slot, kJobLogging, kNoTlsLoggingText);
    if (begun != 1)
        return begun;
    const int logged = DlogExchange(slot.protocol);
    if (logged == 1)
        return 1;
    EndFailedLogging(app, s, logged);
    return Refuse(app, -4, kLoggingFailedText);
}

int ReadPowerMeter(CLumavoLibApp &app, int handle, int channel, float *power) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    ScanSettings &settings = app.Settings[s];
    StoreLogging(settings, 1, 5, 0);
    const int detector = DetectorChannel(channel);
    if (detector < 0)
        return Refuse(app, -22, kChannelOutOfRangeText);
    settings.Channel = detector;
    if (channel == 1 && SingleDetectorModel(settings.ModelType.load()))
        return Refuse(app, -22, kChannelOutOfRangeText);
    Slot slot = app.SlotAt(s);
    std::lock_guard reading(app.JobStart[s]);
    const int begun = BeginJob(app, slot, kJobLogging, kNoTlsPowerMeterText);
    if (begun != 1)
        return begun;
    app.Slots.LogResult[s] = 0;
    if (power != nullptr)
        *power = 0.0f;
    const int logged = DlogExchange(slot.protocol);
    if (logged != 1) {
        EndFailedLogging(app, s, logged);
        return Refuse(app, -4, kPowerMeterFailedText);
    }
    if (power != nullptr)
        *power = app.Data[s].FirstLoggedValue();
    return 1;
}

int IsScanDone(CLumavoLibApp &app, int handle) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    return app.Slots.ScanStatus[s].load();
}

int StopScan(CLumavoLibApp &app, int handle) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return -1;
    app.Slots.ScanStatus[s] = -9;
    StopWorker(app, s);
    return -9;
}

void StopAll(CLumavoLibApp &app) {
    for (int s = 0; s < kSlotCount; ++s) {
        // A forgotten worker leaves the slot's values alone, so its job's end is written
        // here: otherwise the status would stay "running" for ever.
        if (StopWorker(app, s) && app.Slots.ScanStatus[s].load() == 0) {
            const int lastError = app.Slots.LastError[s].load();
            app.Slots.ScanStatus[s] = lastError != 0 ? lastError : -6;
        }
    }
}

} // namespace lumavo
