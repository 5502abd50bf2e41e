// The commands every module answers whatever else is simulated: "SOFF", "SSON", "CKIN",
// "SNFV", and "CTAB" (the calibration table, page by page).
#pragma once

#include "calibration/calibration_image.h"
#include "module/fault_plan.h"
#include "module/module_dispatcher.h"
#include "module/module_identity.h"
#include "module/module_state.h"
#include "world/sim_world.h"

namespace kmrsim {

// CKIN reports light when the laser emits: from --no-light when no laser is simulated,
// otherwise from the simulated laser's emission.
bool moduleSeesLight(const SimWorld &world);

void RegisterBaseCommands(ModuleDispatcher &dispatcher, SimWorld &world, ModuleState &state,
                          const ModuleIdentity &identity);

// Serves the transmitted image (faults of the plan applied). The image is copied.
void RegisterCalibrationCommands(ModuleDispatcher &dispatcher, const CalImage &transmitted,
                                 const FaultPlan &faults, ModuleState &state);

} // namespace kmrsim
