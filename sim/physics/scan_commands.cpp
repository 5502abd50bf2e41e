/*
 * Connects one shared ScanModule to the dispatcher and keeps the truth file in step with the
 * device under test. RegisterScanCommands writes the truth file for the starting device and then
 * routes TLSS, the four block words and DLOG to the module. The DeviceSwitch it returns holds the
 * same module, so a switch affects the next command.
 */
#include "physics/scan_commands.h"

#include "comport/com_path.h"
#include "physics/scan_module.h"

namespace kmrsim {

std::string DeviceSwitch::deviceName() const {
    return module_->device().name();
}

void DeviceSwitch::select(const std::string &name) {
    // Built before anything changes, so an unknown name leaves the module and the truth file as
    // they were.
    DeviceModel device = DeviceModel::fromName(name);
    const LaserSpectrum laser = module_->laser();
    module_->setDevice(device);
    writeTruthFile(device, truthPath_, &laser);
}

std::shared_ptr<DeviceSwitch> RegisterScanCommands(ModuleDispatcher &dispatcher, SimWorld &world,
                                                   const CalibrationContent &content) {
    ScanOptions options = ScanOptions::fromOptions(world.options);
    std::string truthPath = options.truthOut;
    if (truthPath.empty())
        truthPath = world.options.get("com-dir", kmr::comDirectory()) + "/kmrsim-truth.json";
    auto module = std::make_shared<ScanModule>(world, content, std::move(options));
    const LaserSpectrum laser = module->laser();
    writeTruthFile(module->device(), truthPath, &laser);

    dispatcher.add("TLSS", [module](const wire::Frame &f) { return module->sweep(f); });
    for (const char *word : {"SIGN", "REFC", "RULE", "TIAS"})
        dispatcher.add(word, [module](const wire::Frame &f) { return module->block(f); });
    dispatcher.add("DLOG", [module](const wire::Frame &f) { return module->log(f); });
    return std::make_shared<DeviceSwitch>(module, truthPath);
}

} // namespace kmrsim
