#include "status/status_texts.h"

#include "base/result_codes.h"
#include "calibration/calibration_texts.h"
#include "data/data_texts.h"
#include "protocol/reply_parser.h"
#include "scan/scan_texts.h"

namespace lumavo {

namespace {

// The box texts of the handle check and the connection, as the exports show them.
constexpr char kInvalidHandleText[] = "Invailid Lumavo Handle.";
constexpr char kConnectFailedText[] = "Failed to connect to Lumavo.";

constexpr StatusText kTexts[] = {
    {kOk, "Success"},
    {kInvalidHandle, kInvalidHandleText},
    {kBadParameter, kBadParameterText},
    {kOutOfRange, kSweepOutOfRangeText},
    {kFailed, kConnectFailedText},
    {kNotConnected, kNotConnectedText},
    {kNoReply, "No complete reply from the module in time."},
    {kWriteFailed, "Writing to the serial port failed."},
    {kNoLight, kNoTlsScanText},
    {kStopped, "The scan was stopped."},
    {kModuleError, "The module reported an error during the sweep."},
    {kBadReply, "The module's reply was malformed or failed its checksum."},
    // The box adds the measured and calibrated spacings; its fixed part is the text here.
    {kClockSpacing, "Can't get correct Frequency Clock Signal."},
    {kChannelNotAllowed, kChannelOutOfRangeText},
    {kCh1Saturated, kCh1SaturatedText},
    {kCh2Saturated, kCh2SaturatedText},
    {kCh3Saturated, kCh3SaturatedText},
    {kTriggerTimeout, kTriggerTimeoutText},
    {kSweepClockTimeout, kSweepClockTimeoutText},
    {kJobRunning, kJobRunningText},
    {kUnknownClockKind, kUnknownClockKindText},
};

} // namespace

std::span<const StatusText> StatusTexts() {
    return kTexts;
}

const char *StatusTextOf(int code) {
    for (const StatusText &t : kTexts)
        if (t.code == code)
            return t.text;
    return kUnknownStatusText;
}

} // namespace lumavo
