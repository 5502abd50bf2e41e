// The numbers the exports give and a scan's status holds. Callers match on the numbers,
// so they never change; code names them. Plain constants rather than an enum: a code
// travels as the int an export returns or a status word holds.
#pragma once

namespace lumavo {

inline constexpr int kOk = 1;
inline constexpr int kInvalidHandle = -1;
inline constexpr int kBadParameter = -2;
// The sweep, or a sweep beyond the calibrated range.
inline constexpr int kOutOfRange = -3;
// No answer to a command (also its "pending" mark), or the job could not start.
inline constexpr int kFailed = -4;
// No module connected, or its link is not open (or hung up).
inline constexpr int kNotConnected = -5;
inline constexpr int kNoReply = -6;
inline constexpr int kWriteFailed = -7;
inline constexpr int kNoLight = -8;
inline constexpr int kStopped = -9;
inline constexpr int kModuleError = -10;
// Malformed, failed its checksum, or not the answer asked for.
inline constexpr int kBadReply = -11;
inline constexpr int kClockSpacing = -21;
inline constexpr int kChannelNotAllowed = -22;
inline constexpr int kCh1Saturated = -23;
inline constexpr int kCh2Saturated = -24;
inline constexpr int kCh3Saturated = -25;
inline constexpr int kTriggerTimeout = -27;
inline constexpr int kSweepClockTimeout = -28;
inline constexpr int kJobRunning = -30;
inline constexpr int kUnknownClockKind = -31;

// What a module's worker runs; the numbers are those its job record has always held.
inline constexpr int kNoJob = 0;
inline constexpr int kJobFullScan = 3;
inline constexpr int kJobSingleChannel = 8;
inline constexpr int kJobLogging = 9;

} // namespace lumavo
