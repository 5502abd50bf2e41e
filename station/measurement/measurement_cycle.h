// One measurement against a connected module, as a plain class: the scan (or the power
// reads), its bounded poll, the fetch, the unit conversion and the background step. It
// neither validates nor analyses (the session does both around it) and owns no thread:
// the caller's hooks say how to wait and when to stop, so the same steps run on a window's
// thread (waits that keep its events running) and on a session's worker (plain sleeps).
#pragma once

#include "library/lumavo_library.h"
#include "measurement/measurement_request.h"
#include "measurement/measurement_result.h"

#include <cstdint>
#include <functional>

namespace station {

class CycleHooks {
public:
    enum class StopPoint { ScanPoll, PowerRead };
    virtual ~CycleHooks() = default;
    // Waits ms milliseconds (the poll step, the pause between power reads).
    virtual void wait(double ms) = 0;
    // Asked at every poll of a running scan and after every failed power read.
    virtual bool stopWanted(StopPoint where) = 0;
    // Power meter: tunes the laser to the request's wavelength before the reads. The
    // cycle goes on whatever the laser answered (the reading tells).
    virtual void tuneLaser(double wavelengthNm) = 0;
    virtual void progress(const MeasurementProgress &) {}
    // Whether a stop seen during the poll still has to stop the scan (a face whose stop
    // button stopped it already says no).
    virtual bool stopScanOnStop() const { return true; }
};

// How a cycle ended, with the numbers a face needs for its own report.
struct CycleOutcome {
    MeasurementStatus status = MeasurementStatus::Ok;
    int libraryCode = 1; // start code, negative poll status, fetch code or power-read code
    int startCode = 1;   // what the scan's start returned
    int lastPollStatus = 0;
    std::int32_t rejectedPoints = 0; // PointsRejected: the count the library accepted
};

class MeasurementCycle {
public:
    // handle: the module's handle from Initialize_Port; stepMode from stepModeFor.
    MeasurementCycle(LumavoLibrary &library, int handle, int stepMode)
        : library_(library), handle_(handle), stepMode_(stepMode) {}

    // Fills result.wavelengthNm/level/unit/background or result.powerDbm. On a failure
    // the result's data are left as they were, except a background that cannot be removed:
    // then the spectrum comes back as measured (dBm).
    CycleOutcome run(const MeasurementRequest &request, CycleHooks &hooks,
                     MeasurementResult &result);

    // Power-meter reads tried before the reading counts as failed.
    static constexpr int kPowerReadAttempts = 20;
    static constexpr int kScanPollMs = 10;

    // Uniform numbers in [0, 1) for the align-mode tail (tests pin it).
    void setUniform(std::function<double()> uniform) { uniform_ = std::move(uniform); }

private:
    CycleOutcome powerMeter(const MeasurementRequest &request, CycleHooks &hooks,
                            MeasurementResult &result);
    CycleOutcome laserSpectrum(const MeasurementRequest &request, CycleHooks &hooks,
                               MeasurementResult &result);
    CycleOutcome deviceSpectrum(const MeasurementRequest &request, CycleHooks &hooks,
                                MeasurementResult &result);
    // Polls until the scan is done; Ok, ScanFailed (negative status), Cancelled or TimedOut
    // (the scan is stopped).
    CycleOutcome pollScanDone(double limitMs, double sweepMs, double transferMs, CycleHooks &hooks);

    LumavoLibrary &library_;
    int handle_;
    int stepMode_;
    std::function<double()> uniform_;
};

} // namespace station
