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

constexpr int kMaxSweepWholeSeconds = 20;
constexpr int kMaxDataLength = 20001;
constexpr int kMaxAverageCount = 255;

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
    app.Slots.Job[slot.index].CommandAck = kFailed;
    CkinExchange(slot.protocol);
    if (app.Slots.Job[slot.index].CommandAck.load() == kFailed)
        return kFailed;
    if (app.Slots.Job[slot.index].TlsOn.load() == 0) {
        app.ReportFailure(noLightText);
        return kNoLight;
    }
    return kOk;
}

// The steps every job takes before it runs: the laser check, then the job marked running.
// 1, or the export's code. The caller holds the slot's JobStart lock; a job that still
// runs refuses the start before anything goes to the module.
int BeginJob(CLumavoLibApp &app, Slot &slot, int jobKind, const char *noLightText) {
    if (app.Slots.Job[slot.index].WorkerId.load() != 0) {
        app.ReportFailure(kJobRunningText);
        return kJobRunning;
    }
    const int input = CheckLaserInput(app, slot, noLightText);
    if (input != kOk)
        return input;
    app.Slots.Job[slot.index].JobKind = jobKind;
    app.Slots.Job[slot.index].ScanStatus = 0;
    return kOk;
}

int StartJob(CLumavoLibApp &app, Slot &slot, int jobKind, const char *noLightText) {
    std::lock_guard starting(app.JobStart[slot.index]);
    const int begun = BeginJob(app, slot, jobKind, noLightText);
    if (begun != kOk)
        return begun;
    if (!StartWorker(slot)) {
        app.ReportFailure(kWorkerFailedText);
        return kFailed;
    }
    return kOk;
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

// A logging job without a reading has ended: its status says why, never "running".
void EndFailedLogging(CLumavoLibApp &app, int s, int reason) {
    if (app.Slots.Job[s].ScanStatus.load() == 0)
        app.Slots.Job[s].ScanStatus = reason;
}

} // namespace

int StartScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
              int averageCount, int dataLength, int channel, int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    if (!(startWL < stopWL && sweepSpeed > 0 && startWL > 0 && stopWL > 0 && dataLength >= 1 &&
          dataLength <= kMaxDataLength && averageCount >= 1 && averageCount <= kMaxAverageCount))
        return Refuse(app, kBadParameter, kBadParameterText);
    if (app.Docs[s].CheckCalibrationRange(startWL, stopWL) != 0)
        return kOutOfRange;

    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, averageCount, 0, stepMode);
    settings.DataLength = dataLength;
    settings.Channel = channel;

    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, kOutOfRange, kSweepOutOfRangeText);
    const int model = settings.ModelType.load();
    // A negative channel has no detector either.
    if (channel < 0 || (SingleDetectorModel(model) ? channel != 0 : channel > 1))
        return Refuse(app, kChannelNotAllowed, kChannelOutOfRangeText);
    if (app.Slots.Job[s].Connected.load() == 0)
        return Refuse(app, kNotConnected, kNotConnectedText);
    const int clockKind = app.Docs[s].ClockKind;
    if (clockKind < 0 || clockKind > 2)
        return Refuse(app, kUnknownClockKind, kUnknownClockKindText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobFullScan, kNoLightScanText);
}

int StartScanRaw(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                 int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, 1, 1, stepMode);
    settings.Channel = 0;
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, kOutOfRange, kSweepOutOfRangeText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobSingleChannel, kNoTlsScanText);
}

int AlignModeScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                  int channel, int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    if (app.Docs[s].CheckCalibrationRange(startWL, stopWL) != 0)
        return kOutOfRange;
    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, 1, 1, stepMode);
    const int detector = DetectorChannel(channel);
    if (detector < 0)
        return Refuse(app, kChannelNotAllowed, kChannelOutOfRangeText);
    settings.Channel = detector;
    if (SingleDetectorModel(settings.ModelType.load()) && settings.Channel.load() != 0)
        return Refuse(app, kChannelNotAllowed, kChannelOutOfRangeText);
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, kOutOfRange, kSweepOutOfRangeText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobSingleChannel, kNoTlsScanText);
}

int ChannelScan(CLumavoLibApp &app, int handle, int startWL, int stopWL, int sweepSpeed,
                int averageCount, int channelCode, int stepMode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    ScanSettings &settings = app.Settings[s];
    StoreSweep(settings, startWL, stopWL, sweepSpeed, averageCount, 0, stepMode);
    settings.Channel = channelCode;
    // Only the four data channels have a block request to fetch them with.
    if (channelCode < kChannelSign || channelCode > kChannelTias)
        return Refuse(app, kChannelNotAllowed, kChannelOutOfRangeText);
    // The module averages 1..255 sweeps (one byte of the sweep frame), as the full scan checks.
    if (averageCount < 1 || averageCount > kMaxAverageCount)
        return Refuse(app, kBadParameter, kBadParameterText);
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(app, kOutOfRange, kSweepOutOfRangeText);
    Slot slot = app.SlotAt(s);
    return StartJob(app, slot, kJobSingleChannel, kNoTlsChannelText);
}

int StartLoggingData(CLumavoLibApp &app, int handle, int logPoints, int logCodeA, int logCodeB,
                     int channelCode) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    ScanSettings &settings = app.Settings[s];
    StoreLogging(settings, logPoints, logCodeA, logCodeB);
    settings.Channel = channelCode;
    Slot slot = app.SlotAt(s);
    std::lock_guard logging(app.JobStart[s]);
    const int begun = BeginJob(app, slot, kJobLogging, kNoTlsLoggingText);
    if (begun != kOk)
        return begun;
    const int logged = DlogExchange(slot.protocol);
    if (logged == kOk)
        return kOk;
    EndFailedLogging(app, s, logged);
    return Refuse(app, kFailed, kLoggingFailedText);
}

int ReadPowerMeter(CLumavoLibApp &app, int handle, int channel, float *power) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    ScanSettings &settings = app.Settings[s];
    StoreLogging(settings, 1, 5, 0);
    const int detector = DetectorChannel(channel);
    if (detector < 0)
        return Refuse(app, kChannelNotAllowed, kChannelOutOfRangeText);
    settings.Channel = detector;
    if (channel == 1 && SingleDetectorModel(settings.ModelType.load()))
        return Refuse(app, kChannelNotAllowed, kChannelOutOfRangeText);
    Slot slot = app.SlotAt(s);
    std::lock_guard reading(app.JobStart[s]);
    const int begun = BeginJob(app, slot, kJobLogging, kNoTlsPowerMeterText);
    if (begun != kOk)
        return begun;
    app.Slots.Job[s].LogResult = 0;
    if (power != nullptr)
        *power = 0.0f;
    const int logged = DlogExchange(slot.protocol);
    if (logged != kOk) {
        EndFailedLogging(app, s, logged);
        return Refuse(app, kFailed, kPowerMeterFailedText);
    }
    if (power != nullptr)
        *power = app.Data[s].FirstLoggedValue();
    return kOk;
}

int IsScanDone(CLumavoLibApp &app, int handle) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    return app.Slots.Job[s].ScanStatus.load();
}

int StopScan(CLumavoLibApp &app, int handle) {
    const int s = app.SlotOfHandle(handle);
    if (s < 0)
        return kInvalidHandle;
    app.Slots.Job[s].ScanStatus = kStopped;
    Slot slot = app.SlotAt(s);
    StopWorker(slot);
    return kStopped;
}

void StopAll(CLumavoLibApp &app) {
    for (int s = 0; s < kSlotCount; ++s) {
        // A forgotten worker leaves the slot's values alone, so its job's end is written
        // here: otherwise the status would stay "running" for ever.
        Slot slot = app.SlotAt(s);
        if (StopWorker(slot) && app.Slots.Job[s].ScanStatus.load() == 0) {
            const int lastError = app.Slots.Job[s].LastError.load();
            app.Slots.Job[s].ScanStatus = lastError != 0 ? lastError : kNoReply;
        }
    }
}

} // namespace lumavo
