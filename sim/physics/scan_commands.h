// The module's measuring commands: "TLSS" (sweep, answered after the sweep and the
// averaging with the first block), the block requests "SIGN", "REFC", "RULE", "TIAS" served
// from that sweep's samples, and "DLOG" (logging and the power meter).
#pragma once

#include "calibration/calibration_content.h"
#include "module/module_dispatcher.h"
#include "world/sim_world.h"

#include <memory>
#include <string>

namespace kmrsim {

class ScanModule;

// The device under test as the run-time control changes it: the truth file follows it.
class DeviceSwitch {
public:
    DeviceSwitch(std::shared_ptr<ScanModule> module, std::string truthPath)
        : module_(std::move(module)), truthPath_(std::move(truthPath)) {}
    std::string deviceName() const;
    const std::string &truthPath() const { return truthPath_; }
    // Throws std::invalid_argument for an unknown name (nothing changes) and
    // std::runtime_error when the truth file cannot be written.
    void select(const std::string &name);

private:
    std::shared_ptr<ScanModule> module_;
    std::string truthPath_;
};

// Reads the physics options from world.options (throws std::invalid_argument for a bad
// one) and writes the device's truth file.
std::shared_ptr<DeviceSwitch> RegisterScanCommands(ModuleDispatcher &dispatcher, SimWorld &world,
                                                   const CalibrationContent &content);

} // namespace kmrsim
