// The window's own steps around the core's measurement cycle: its sweep fields read as
// the library takes them, and the repeat file's name.
#pragma once

#include "measurement/cycle_steps.h"
#include "station_names.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kmrdemo {

// A sweep field as the library takes it: leading-number parse, truncated towards minus
// infinity, clamped to the 32-bit range.
std::int32_t fieldInteger(std::string_view text);

// "KMR_Test_yyyymmdd_hhmmss.txt" for the local time given.
std::string repeatResultsFileName(const std::tm &localTime);

} // namespace kmrdemo
