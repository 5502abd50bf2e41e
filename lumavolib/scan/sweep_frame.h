// The "TLSS" frame of a slot's job: plans the sweep from the slot's ScanSettings, stores
// SampleCount, TimeoutFactor (and a shortened StopWL), lays out the nominal sample axis
// and builds the frame.
#pragma once

#include "protocol/frame.h"

namespace lumavo {

struct Slot;

// False when the sweep is refused (too long, empty, or a fixed step at a speed without
// one; the last shows its box whatever ShowMessages says).
bool BuildSweepFrame(Slot &slot, int firstKind, int firstBlockLimit, CommandFrame &frame);

} // namespace lumavo
