/*
 * Registers with the dispatcher the handlers every module has. Each handler gets a decoded frame
 * and returns the replies to send, where an empty list means no reply. SOFF and SSON flip the
 * shared sensor flag, and CKIN reports light from the world. SNFV replays the identity block
 * encoded once at registration. CTAB serves the calibration image page by page, counting pages in
 * the shared ModuleState.
 */
#include "module/base_commands.h"

#include <memory>

namespace kmrsim {

// --no-light wins even when a laser is simulated. Otherwise the laser's emission decides, and with
// no laser the module always sees light.
bool moduleSeesLight(const SimWorld &world) {
    if (world.options.has("no-light"))
        return false;
    if (world.laserSimulated.load())
        return world.laser.emissionOn.load();
    return true;
}

void RegisterBaseCommands(ModuleDispatcher &dispatcher, SimWorld &world, ModuleState &state,
                          const ModuleIdentity &identity) {
    dispatcher.add("SOFF", [&state](const wire::Frame &) {
        state.sensorOn = false;
        return std::vector<Reply>{Reply::status("SOFF", 0)};
    });
    dispatcher.add("SSON", [&state](const wire::Frame &) {
        state.sensorOn = true;
        return std::vector<Reply>{Reply::status("SSON", 0)};
    });
    dispatcher.add("CKIN", [&world](const wire::Frame &) {
        return std::vector<Reply>{
            Reply::words("CKIN", {0, static_cast<uint16_t>(moduleSeesLight(world) ? 1 : 0)})};
    });
    const auto block = identity.encode();
    dispatcher.add("SNFV", [block](const wire::Frame &) {
        return std::vector<Reply>{Reply::withBytes("SNFV", 0, {}, block.data(), block.size())};
    });
}

void RegisterCalibrationCommands(ModuleDispatcher &dispatcher, const CalImage &transmitted,
                                 const FaultPlan &faults, ModuleState &state) {
    // One copy, with the corrupt-byte fault applied once, is shared by every copy of the handler.
    auto image = std::make_shared<CalImage>(transmitted);
    if (faults.corruptCalByte)
        (*image)[*faults.corruptCalByte] ^= 0xFF;
    const std::vector<uint16_t> pageMap = faults.pageMap;
    const int pageOrderFrom = faults.pageOrderFrom;
    const std::optional<int> silentAfter = faults.silentAfterPages;

    dispatcher.add(
        "CTAB", [image, pageMap, pageOrderFrom, silentAfter, &state](const wire::Frame &cmd) {
            const uint16_t requested = cmd.wordAt(2);
            if (cmd.wordCount() != 3 || requested >= kCalPageCount)
                return std::vector<Reply>{Reply::status("CTAB", kStatusBadParameters)};
            if (silentAfter && state.pagesServed.load() >= *silentAfter) {
                state.silenced = true;
                return std::vector<Reply>{};
            }
            // pagesServed + 1 is this request's number counted from 1: with pageOrderFrom 9,
            // requests 1 to 8 get their own pages and every request from the 9th on is remapped.
            const bool reordered = state.pagesServed.load() + 1 >= pageOrderFrom;
            const uint16_t served =
                reordered && requested < pageMap.size() ? pageMap[requested] : requested;
            static const std::array<uint8_t, kCalPageSize> zeros{};
            const uint8_t *page =
                served < kCalPageCount ? image->data() + served * kCalPageSize : zeros.data();
            state.pagesServed.fetch_add(1);
            // Checked again after counting. With silentAfter 2, the second page still goes out and
            // marks the module silenced, and the third request gets no reply.
            if (silentAfter && state.pagesServed.load() >= *silentAfter)
                state.silenced = true;
            return std::vector<Reply>{Reply::withBytes("CTAB", 0, {0, served}, page, kCalPageSize)};
        });
}

} // namespace kmrsim
