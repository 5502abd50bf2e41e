// The window is a view over the station core: the core's names read as its own.
#pragma once

namespace station {}

namespace kmrdemo {
using namespace station;
} // namespace kmrdemo
