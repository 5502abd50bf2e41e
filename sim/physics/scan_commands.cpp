#include "physics/scan_commands.h"

#include "comport/com_path.h"
#include "physics/scan_module.h"

#include <memory>

namespace kmrsim {

void RegisterScanCommands(ModuleDispatcher &dispatcher, SimWorld &world,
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
}

} // namespace kmrsim
