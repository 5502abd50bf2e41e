// The window's own step around the core's measurement cycle: its sweep fields read as
// the library takes them.
#pragma once

#include "measurement/cycle_steps.h"
#include "station_names.h"

#include <cstdint>
#include <string_view>

namespace kmrdemo {

// A sweep field as the library takes it: leading-number parse, truncated towards minus
// infinity, clamped to the 32-bit range.
std::int32_t fieldInteger(std::string_view text);

} // namespace kmrdemo
