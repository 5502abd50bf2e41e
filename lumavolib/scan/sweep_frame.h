// The "TLSS" frame of a module's job: plans the sweep from the module's ScanSettings, stores
// SampleCount, TimeoutFactor (and a shortened StopWL), lays out the nominal sample axis
// and builds the frame.
#pragma once

#include "protocol/frame.h"

namespace lumavo {

class Module;

// False when the sweep is refused (too long, empty, or a fixed step at a speed without
// one; the last shows its box whatever ShowMessages says).
bool BuildSweepFrame(Module &module, int firstKind, int firstBlockLimit, CommandFrame &frame);

} // namespace lumavo
