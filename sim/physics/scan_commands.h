// The module's measuring commands: "TLSS" (sweep, answered after the sweep and the
// averaging with the first block), the block requests "SIGN", "REFC", "RULE", "TIAS" served
// from that sweep's samples, and "DLOG" (logging and the power meter).
#pragma once

#include "calibration/calibration_content.h"
#include "module/module_dispatcher.h"
#include "world/sim_world.h"

namespace kmrsim {

// Reads the physics options from world.options (throws std::invalid_argument for a bad
// one) and writes the device's truth file.
void RegisterScanCommands(ModuleDispatcher &dispatcher, SimWorld &world,
                          const CalibrationContent &content);

} // namespace kmrsim
