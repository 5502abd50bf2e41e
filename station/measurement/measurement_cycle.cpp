/*
 * Runs one measurement through the module library: run picks the power-meter, align-mode laser or
 * device scan path from request.mode. Both scan paths start a scan, poll it through pollScanDone
 * until the library reports it done, fetch into local vectors, and convert picometres to
 * nanometres. Only then do they move the arrays into the result. The hooks supply waiting, stop
 * checks, laser tuning and progress, so the class itself keeps only the library, handle, step mode
 * and an optional random source. A failure returns a CycleOutcome built by failed() with the
 * library's code, and startCode is added once a scan was started.
 */
#include "measurement/measurement_cycle.h"

#include "measurement/cycle_steps.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace station {

namespace {

// Slots offered to the align-mode fetch: the library delivers the scan's whole sample count,
// which a fixed-step scan can push past 20001.
constexpr int kAlignSlots = 65536;
// Passed in through count on the align fetch; the count the library writes back is what sizes the
// result.
constexpr int kAlignRequest = 20001;
// Power meter: the pause after tuning. With the 50 ms pause after each failed read, 20 failed
// attempts wait at most 200 + 20 * 50 = 1200 ms besides the reads themselves.
constexpr double kPowerSettleMs = 200;
constexpr double kPowerRetryMs = 50;
// The module's samples cross the line at about this rate (4 bytes a sample at 115200 8N1
// and the block framing): only for the progress estimate.
constexpr double kSamplesPerMs = 2.5;

// Each thread seeds its own engine once, so concurrent cycles share no generator state.
double uniformRandom() {
    static thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// startCode stays 1 and lastPollStatus 0; the scan paths overwrite startCode once the start has
// answered.
CycleOutcome failed(MeasurementStatus status, int code) {
    CycleOutcome out;
    out.status = status;
    out.libraryCode = code;
    return out;
}

} // namespace

CycleOutcome MeasurementCycle::run(const MeasurementRequest &request, CycleHooks &hooks,
                                   MeasurementResult &result) {
    // Device is taken after the switch, so any value outside the listed modes also runs the device
    // scan.
    switch (request.mode) {
    case MeasurementMode::PowerMeter:
        return powerMeter(request, hooks, result);
    case MeasurementMode::LaserSpectrum:
        return laserSpectrum(request, hooks, result);
    case MeasurementMode::Device:
        break;
    }
    return deviceSpectrum(request, hooks, result);
}

CycleOutcome MeasurementCycle::powerMeter(const MeasurementRequest &request, CycleHooks &hooks,
                                          MeasurementResult &result) {
    hooks.tuneLaser(request.powerMeterWavelengthNm);
    hooks.wait(kPowerSettleMs);
    float reading = 0.0f;
    int code = 0;
    // Only 1 counts as a reading. A stop ends the loop with the last failing code, so a stopped
    // read is reported as PowerReadFailed, not Cancelled.
    for (int attempt = 0; attempt < kPowerReadAttempts; ++attempt) {
        code = library_.Read_PowerMeter(handle_, request.channel - 1, &reading);
        if (code == 1)
            break;
        if (hooks.stopWanted(CycleHooks::StopPoint::PowerRead))
            break;
        hooks.wait(kPowerRetryMs);
    }
    if (code != 1)
        return failed(MeasurementStatus::PowerReadFailed, code);
    result.powerDbm = reading;
    result.unit = LevelUnit::dBm;
    // The default outcome: Ok with libraryCode 1.
    return {};
}

CycleOutcome MeasurementCycle::pollScanDone(double limitMs, double sweepMs, double transferMs,
                                            CycleHooks &hooks) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // The limit is truncated to whole milliseconds.
    const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(limitMs));
    MeasurementProgress progress;
    progress.expectedSweepMs = sweepMs;
    progress.expectedTransferMs = transferMs;
    for (;;) {
        // 1 means done and a negative value means failed; any other value means the scan is still
        // running.
        const int status = library_.Is_Scan_Done(handle_);
        CycleOutcome out;
        out.lastPollStatus = status;
        if (status == 1)
            return out;
        if (status < 0) {
            out.status = MeasurementStatus::ScanFailed;
            out.libraryCode = status;
            return out;
        }
        // Done and failure are checked before the stop, so a scan that finishes at the same poll
        // as a stop request comes back Ok.
        if (hooks.stopWanted(CycleHooks::StopPoint::ScanPoll)) {
            if (hooks.stopScanOnStop())
                library_.Stop_Scan(handle_);
            out.status = MeasurementStatus::Cancelled;
            out.libraryCode = status;
            return out;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            // A timeout stops the scan whatever stopScanOnStop says.
            library_.Stop_Scan(handle_);
            out.status = MeasurementStatus::TimedOut;
            out.libraryCode = status;
            return out;
        }
        progress.elapsedMs = std::chrono::duration<double, std::milli>(now - started).count();
        progress.stage = progress.elapsedMs < sweepMs ? MeasurementProgress::Stage::Sweeping
                                                      : MeasurementProgress::Stage::Transferring;
        // The floor of 1 ms avoids dividing by zero when both estimates are 0. Example: sweep 350
        // ms and transfer 800.4 ms; at 500 ms elapsed the stage is Transferring and the fraction
        // is 500 / 1150.4, about 0.43. The 0.99 cap leaves full progress to the status-1 return.
        const double whole = std::max(1.0, sweepMs + transferMs);
        progress.fraction = std::min(0.99, progress.elapsedMs / whole);
        hooks.progress(progress);
        // Short: the wait bounds how late a finished scan is noticed, it adds no settling time.
        hooks.wait(kScanPollMs);
    }
}

CycleOutcome MeasurementCycle::laserSpectrum(const MeasurementRequest &request, CycleHooks &hooks,
                                             MeasurementResult &result) {
    const int code = library_.AlignMode_Scan(handle_, request.startNm, request.stopNm,
                                             request.speedNmPerS, request.channel - 1, stepMode_);
    if (code != 1) {
        CycleOutcome out = failed(MeasurementStatus::StartFailed, code);
        out.startCode = code;
        return out;
    }
    // One pass: the align-mode scan takes no average count.
    const double sweepMs = expectedSweepMs(request.startNm, request.stopNm, request.speedNmPerS, 1);
    CycleOutcome polled =
        pollScanDone(scanPollLimitMs(request.startNm, request.stopNm, request.speedNmPerS, 1),
                     sweepMs, 0.0, hooks);
    polled.startCode = code;
    if (polled.status != MeasurementStatus::Ok)
        return polled;
    std::vector<float> wavelength(kAlignSlots), power(kAlignSlots);
    int count = kAlignRequest;
    const int fetched = library_.Get_AlignMode_Data(handle_, wavelength.data(), power.data(),
                                                    &count, request.channel - 1);
    if (fetched != 1) {
        CycleOutcome out = failed(MeasurementStatus::FetchFailed, fetched);
        out.startCode = code;
        return out;
    }
    // Keeps the resize inside the 65536-slot buffers and turns a negative count into 0, which is
    // reported as NoData.
    count = std::clamp(count, 0, kAlignSlots);
    if (count < 1) {
        CycleOutcome out = failed(MeasurementStatus::NoData, fetched);
        out.startCode = code;
        return out;
    }
    wavelength.resize(std::size_t(count));
    power.resize(std::size_t(count));
    picometresToNanometres(wavelength);
    // A pinned uniform source wins; otherwise the thread's own random engine is used.
    replaceAlignTail(power, uniform_ ? uniform_ : std::function<double()>(uniformRandom));
    result.wavelengthNm = std::move(wavelength);
    result.level = std::move(power);
    result.unit = LevelUnit::dBm;
    // Returning polled keeps its lastPollStatus and the startCode set above.
    return polled;
}

CycleOutcome MeasurementCycle::deviceSpectrum(const MeasurementRequest &request, CycleHooks &hooks,
                                              MeasurementResult &result) {
    // Channels 1 and 2 become the library's 0 and 1.
    const int ch = request.channel - 1;
    const std::int32_t length = request.points;
    const int code =
        library_.Start_Scan(handle_, request.startNm, request.stopNm, request.speedNmPerS,
                            request.averages, length, ch, stepMode_);
    if (code != 1) {
        CycleOutcome out = failed(MeasurementStatus::StartFailed, code);
        out.startCode = code;
        return out;
    }
    const double sweepMs =
        expectedSweepMs(request.startNm, request.stopNm, request.speedNmPerS, request.averages);
    CycleOutcome polled = pollScanDone(
        scanPollLimitMs(request.startNm, request.stopNm, request.speedNmPerS, request.averages),
        sweepMs, std::max(0, length) / kSamplesPerMs, hooks);
    polled.startCode = code;
    if (polled.status != MeasurementStatus::Ok)
        return polled;
    // The cycle does not run ValidateRequest itself, so this bound is what keeps the vector sizes
    // below within 1..20001.
    if (length < 1 || length > kMaxPoints) { // the library accepted what it should not
        CycleOutcome out = failed(MeasurementStatus::PointsRejected, code);
        out.startCode = code;
        out.rejectedPoints = length;
        return out;
    }
    std::vector<float> wavelength(static_cast<std::size_t>(length)),
        power(static_cast<std::size_t>(length));
    const int fetched = library_.Get_ScanData(handle_, wavelength.data(), power.data(), length, ch);
    if (fetched != 1) {
        CycleOutcome out = failed(MeasurementStatus::FetchFailed, fetched);
        out.startCode = code;
        return out;
    }
    picometresToNanometres(wavelength);

    std::vector<float> background;
    LevelUnit unit = LevelUnit::dBm;
    if (request.background == BackgroundHandling::TakeAsBackground) {
        // The measured dBm levels are copied into result.background while level keeps the
        // measurement itself, still in dBm.
        background = power;
    } else if (request.background == BackgroundHandling::Remove) {
        // removeBackground checks only the length. The refusal status then tells an empty
        // background from a short one.
        if (!removeBackground(power, request.backgroundDb)) {
            // The spectrum as measured goes back with the refusal (in dBm, nothing removed).
            result.wavelengthNm = std::move(wavelength);
            result.level = std::move(power);
            result.unit = LevelUnit::dBm;
            CycleOutcome out =
                failed(request.backgroundDb.empty() ? MeasurementStatus::BackgroundMissing
                                                    : MeasurementStatus::BackgroundTooShort,
                       fetched);
            out.startCode = code;
            return out;
        }
        // The result carries the background that was subtracted, and the levels are now in dB.
        background = request.backgroundDb;
        unit = LevelUnit::dB;
    }
    result.wavelengthNm = std::move(wavelength);
    result.level = std::move(power);
    result.background = std::move(background);
    result.unit = unit;
    return polled;
}

} // namespace station
