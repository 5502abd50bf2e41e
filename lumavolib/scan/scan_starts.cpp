#include "scan/scan_starts.h"

#include "base/model_profile.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "protocol/exchanges.h"
#include "protocol/frame.h"
#include "protocol/send.h"
#include "scan/module.h"
#include "scan/scan_texts.h"
#include "scan/scan_worker.h"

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
int CheckLaserInput(Module &module, const char *noLightText) {
    SettlePreviousWorker(module);
    // A stopped job's sweep or block may still be on its way: let it pass first.
    module.owed.Settle(module.link, kCommandReplyBudget);
    module.job.CommandAck = kFailed;
    CkinExchange(module.protocol);
    if (module.job.CommandAck.load() == kFailed)
        return kFailed;
    if (module.job.TlsOn.load() == 0) {
        module.reporter.Fail(noLightText);
        return kNoLight;
    }
    return kOk;
}

// The steps every job takes before it runs: the laser check, then the job marked running.
// 1, or the export's code. The caller holds the module's JobStart lock; a job that still
// runs refuses the start before anything goes to the module.
int BeginJob(Module &module, int jobKind, const char *noLightText) {
    if (module.job.WorkerId.load() != 0) {
        module.reporter.Fail(kJobRunningText);
        return kJobRunning;
    }
    const int input = CheckLaserInput(module, noLightText);
    if (input != kOk)
        return input;
    module.job.JobKind = jobKind;
    module.job.ScanStatus = 0;
    return kOk;
}

int StartJob(Module &module, int jobKind, const char *noLightText) {
    std::lock_guard starting(module.jobStart);
    const int begun = BeginJob(module, jobKind, noLightText);
    if (begun != kOk)
        return begun;
    if (!StartWorker(module)) {
        module.reporter.Fail(kWorkerFailedText);
        return kFailed;
    }
    return kOk;
}

int Refuse(Module &module, int code, const char *text) {
    module.reporter.Fail(text);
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
void EndFailedLogging(Module &module, int reason) {
    if (module.job.ScanStatus.load() == 0)
        module.job.ScanStatus = reason;
}

} // namespace

int StartScan(Module &module, int startWL, int stopWL, int sweepSpeed, int averageCount,
              int dataLength, int channel, int stepMode) {
    if (!(startWL < stopWL && sweepSpeed > 0 && startWL > 0 && stopWL > 0 && dataLength >= 1 &&
          dataLength <= kMaxDataLength && averageCount >= 1 && averageCount <= kMaxAverageCount))
        return Refuse(module, kBadParameter, kBadParameterText);
    if (module.doc.CheckCalibrationRange(startWL, stopWL) != 0)
        return kOutOfRange;

    ScanSettings &settings = module.settings;
    StoreSweep(settings, startWL, stopWL, sweepSpeed, averageCount, 0, stepMode);
    settings.DataLength = dataLength;
    settings.Channel = channel;

    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(module, kOutOfRange, kSweepOutOfRangeText);
    const int model = settings.ModelType.load();
    // A negative channel has no detector either.
    if (channel < 0 || (SingleDetectorModel(model) ? channel != 0 : channel > 1))
        return Refuse(module, kChannelNotAllowed, kChannelOutOfRangeText);
    if (module.job.Connected.load() == 0)
        return Refuse(module, kNotConnected, kNotConnectedText);
    const int clockKind = module.doc.ClockKind;
    if (clockKind < 0 || clockKind > 2)
        return Refuse(module, kUnknownClockKind, kUnknownClockKindText);
    return StartJob(module, kJobFullScan, kNoLightScanText);
}

int StartScanRaw(Module &module, int startWL, int stopWL, int sweepSpeed, int stepMode) {
    ScanSettings &settings = module.settings;
    StoreSweep(settings, startWL, stopWL, sweepSpeed, 1, 1, stepMode);
    settings.Channel = 0;
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(module, kOutOfRange, kSweepOutOfRangeText);
    return StartJob(module, kJobSingleChannel, kNoTlsScanText);
}

int AlignModeScan(Module &module, int startWL, int stopWL, int sweepSpeed, int channel,
                  int stepMode) {
    if (module.doc.CheckCalibrationRange(startWL, stopWL) != 0)
        return kOutOfRange;
    ScanSettings &settings = module.settings;
    StoreSweep(settings, startWL, stopWL, sweepSpeed, 1, 1, stepMode);
    const int detector = DetectorChannel(channel);
    if (detector < 0)
        return Refuse(module, kChannelNotAllowed, kChannelOutOfRangeText);
    settings.Channel = detector;
    if (SingleDetectorModel(settings.ModelType.load()) && settings.Channel.load() != 0)
        return Refuse(module, kChannelNotAllowed, kChannelOutOfRangeText);
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(module, kOutOfRange, kSweepOutOfRangeText);
    return StartJob(module, kJobSingleChannel, kNoTlsScanText);
}

int ChannelScan(Module &module, int startWL, int stopWL, int sweepSpeed, int averageCount,
                int channelCode, int stepMode) {
    ScanSettings &settings = module.settings;
    StoreSweep(settings, startWL, stopWL, sweepSpeed, averageCount, 0, stepMode);
    settings.Channel = channelCode;
    // Only the four data channels have a block request to fetch them with.
    if (channelCode < kChannelSign || channelCode > kChannelTias)
        return Refuse(module, kChannelNotAllowed, kChannelOutOfRangeText);
    // The module averages 1..255 sweeps (one byte of the sweep frame), as the full scan checks.
    if (averageCount < 1 || averageCount > kMaxAverageCount)
        return Refuse(module, kBadParameter, kBadParameterText);
    if (SweepTooLong(startWL, stopWL, sweepSpeed))
        return Refuse(module, kOutOfRange, kSweepOutOfRangeText);
    return StartJob(module, kJobSingleChannel, kNoTlsChannelText);
}

int StartLoggingData(Module &module, int logPoints, int logCodeA, int logCodeB, int channelCode) {
    ScanSettings &settings = module.settings;
    StoreLogging(settings, logPoints, logCodeA, logCodeB);
    settings.Channel = channelCode;
    std::lock_guard logging(module.jobStart);
    const int begun = BeginJob(module, kJobLogging, kNoTlsLoggingText);
    if (begun != kOk)
        return begun;
    const int logged = DlogExchange(module.protocol);
    if (logged == kOk)
        return kOk;
    EndFailedLogging(module, logged);
    return Refuse(module, kFailed, kLoggingFailedText);
}

int ReadPowerMeter(Module &module, int channel, float *power) {
    ScanSettings &settings = module.settings;
    StoreLogging(settings, 1, 5, 0);
    const int detector = DetectorChannel(channel);
    if (detector < 0)
        return Refuse(module, kChannelNotAllowed, kChannelOutOfRangeText);
    settings.Channel = detector;
    if (channel == 1 && SingleDetectorModel(settings.ModelType.load()))
        return Refuse(module, kChannelNotAllowed, kChannelOutOfRangeText);
    std::lock_guard reading(module.jobStart);
    const int begun = BeginJob(module, kJobLogging, kNoTlsPowerMeterText);
    if (begun != kOk)
        return begun;
    module.job.LogResult = 0;
    if (power != nullptr)
        *power = 0.0f;
    const int logged = DlogExchange(module.protocol);
    if (logged != kOk) {
        EndFailedLogging(module, logged);
        return Refuse(module, kFailed, kPowerMeterFailedText);
    }
    if (power != nullptr)
        *power = module.data.FirstLoggedValue();
    return kOk;
}

int IsScanDone(Module &module) {
    return module.job.ScanStatus.load();
}

int StopScan(Module &module) {
    module.job.ScanStatus = kStopped;
    StopWorker(module);
    return kStopped;
}

void StopForAll(Module &module) {
    // A forgotten worker leaves the module's values alone, so its job's end is written
    // here: otherwise the status would stay "running" for ever.
    if (StopWorker(module) && module.job.ScanStatus.load() == 0) {
        const int lastError = module.job.LastError.load();
        module.job.ScanStatus = lastError != 0 ? lastError : kNoReply;
    }
}

} // namespace lumavo
