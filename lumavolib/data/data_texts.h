// Box texts of the data processing, used exactly (callers and operators match on them).
#pragma once

#include "base/result_codes.h"

namespace lumavo {

inline constexpr const char kCh1SaturatedText[] =
    "CH-1: Input light level is too high\nSignal level is saturated.\nPlease reduce input "
    "light level.\n";
inline constexpr const char kCh2SaturatedText[] =
    "CH-2: Input light level is too high\nSignal level is saturated.\nPlease reduce input "
    "light level.\n";
inline constexpr const char kCh3SaturatedText[] =
    "CH-3: Input light level is too high\nInternal reference level is saturated.\nPlease "
    "reduce input light level.\n";
// printf format: measured and calibration FSR, GHz.
inline constexpr const char kClockSpacingFormat[] =
    "Can't get correct Frequency Clock Signal:\nMeasured FSR = %0.1fGHz, Calibration FSR = "
    "%0.1fGHz.\nPlease check TLS sweep setting and external Frequency Clock Signal.\n\nTry "
    "again after problem fixed.";

} // namespace lumavo
