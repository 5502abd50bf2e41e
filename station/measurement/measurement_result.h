// What one measurement gave: the spectrum or the power reading, the background used, the
// channel rows as numbers, who measured and when, and how it ended.
#pragma once

#include "analysis/channel_analysis.h"
#include "laser/laser_identity.h"
#include "library/module_identity.h"
#include "measurement/measurement_request.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace station {

enum class MeasurementStatus {
    Ok = 0,
    Refused,            // the request failed ValidateRequest; nothing was sent
    NotConnected,       // no module connected (or no laser where the mode needs one)
    LaserFailed,        // the laser did not take the sweep or the wavelength
    StartFailed,        // the library refused to start the scan (libraryCode)
    ScanFailed,         // the scan ended with a negative status (libraryCode)
    TimedOut,           // the scan did not finish within its limit; it was stopped
    Cancelled,          // stopped on request; module and laser left idle
    FetchFailed,        // the scan's data could not be fetched (libraryCode)
    NoData,             // the scan delivered no points
    PointsRejected,     // the library accepted a point count it cannot deliver
    BackgroundMissing,  // Remove without a background
    BackgroundTooShort, // the background has fewer points than the spectrum
    PowerReadFailed,    // no power reading after every attempt (libraryCode)
    Busy,               // another measurement is running on this session
};

const char *MeasurementStatusName(MeasurementStatus status); // "ok", "scan-failed", ...

enum class LevelUnit { dBm, dB };

struct MeasurementResult {
    MeasurementRequest request; // as asked (backgroundDb included)
    MeasurementStatus status = MeasurementStatus::Ok;
    int libraryCode = 0;    // the library's result code behind the status (1 on success)
    std::string statusText; // one line: the status and, where there is one, the library's text
    RequestRefusal refusal = RequestRefusal::None; // status Refused: why

    // Spectrum modes: one level per wavelength. The unit is dB after a background removal.
    std::vector<float> wavelengthNm;
    std::vector<float> level;
    LevelUnit unit = LevelUnit::dBm;
    std::vector<float> background; // the background removed, or the one just taken

    // Channel analysis (device and laser-spectrum modes, not when taking a background).
    std::optional<ChannelAnalysis> analysis;

    std::optional<float> powerDbm; // power-meter mode

    ModuleIdentity module;
    LaserIdentity laser; // valid only when a laser is connected
    std::string libraryVersion;
    std::chrono::system_clock::time_point startedUtc{};
    std::chrono::system_clock::time_point finishedUtc{};

    bool ok() const { return status == MeasurementStatus::Ok; }
};

// Where a running measurement is. The library tells no transfer progress of its own, so
// the fraction comes from the expected sweep time and the time the transfer is taking.
struct MeasurementProgress {
    enum class Stage { Starting, Sweeping, Transferring, Analysing, Done };
    Stage stage = Stage::Starting;
    double expectedSweepMs = 0.0;    // every averaged pass at the requested speed
    double expectedTransferMs = 0.0; // the samples over the module's line, estimated
    double elapsedMs = 0.0;          // since the scan was started
    double fraction = 0.0;           // 0..1 over sweep and transfer
};

} // namespace station
