#include "status/status_texts.h"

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
    {1, "Success"},
    {-1, kInvalidHandleText},
    {-2, kBadParameterText},
    {-3, kSweepOutOfRangeText},
    {-4, kConnectFailedText},
    {-5, kNotConnectedText},
    {-6, "No complete reply from the module in time."},
    {-7, "Writing to the serial port failed."},
    {-8, kNoTlsScanText},
    {-9, "The scan was stopped."},
    {-10, "The module reported an error during the sweep."},
    {-11, "The module's reply was malformed or failed its checksum."},
    // The box adds the measured and calibrated spacings; its fixed part is the text here.
    {-21, "Can't get correct Frequency Clock Signal."},
    {-22, kChannelOutOfRangeText},
    {-23, kCh1SaturatedText},
    {-24, kCh2SaturatedText},
    {-25, kCh3SaturatedText},
    {-27, kTriggerTimeoutText},
    {-28, kSweepClockTimeoutText},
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
