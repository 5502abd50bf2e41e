// Box texts of the scan exports and the sweep frame, exactly as callers know them.
#pragma once

#include "base/result_codes.h"

namespace lumavo {

inline constexpr char kBadParameterText[] = "Some parameter is not correct. Can't start Lumavo.";
inline constexpr char kSweepOutOfRangeText[] =
    "TLS Sweepping setting is out of range. Can't start Lumavo.";
inline constexpr char kChannelOutOfRangeText[] =
    "KMR Channel ID is out of range. Can't start Lumavo.";
inline constexpr char kNotConnectedText[] =
    "Lumavo is not connected or connection error. Can't start Lumavo.";
inline constexpr char kWorkerFailedText[] = "Failed to start Lumavo.";
inline constexpr char kLoggingFailedText[] = "Failed to start Logging Data.";
inline constexpr char kPowerMeterFailedText[] = "Failed to Read Power Meter.";
// A start while the slot's job runs, and a table whose clock kind no scan can evaluate.
inline constexpr char kJobRunningText[] =
    "A Lumavo scan is running. Stop it first. Can't start Lumavo.";
inline constexpr char kUnknownClockKindText[] =
    "Unknown Frequency Clock type in the Calibration Table. Can't start Lumavo.";
inline constexpr char kFixedStepSpeedText[] =
    "TLS Sweep Speed is Out-of-Range.\nPlease set a right Sweep Speed.";

// What each job start says when the module sees no laser input.
inline constexpr char kNoLightScanText[] =
    "Lumavo input light is not detected. Can't start Lumavo.";
inline constexpr char kNoTlsScanText[] = "Lumavo TLS input is not detected. Can't start Lumavo.";
inline constexpr char kNoTlsChannelText[] =
    "Lumavo TLS input is not detected. Can't start Lumavo CH.";
inline constexpr char kNoTlsLoggingText[] =
    "Lumavo TLS input is not detected. Can't start logging data.";
inline constexpr char kNoTlsPowerMeterText[] =
    "Lumavo TLS input is not detected. Can't start Power Meter Mode.";

} // namespace lumavo
