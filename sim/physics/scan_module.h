// What the measuring side of the simulated module keeps between commands: the options, the
// physics and the last sweep's samples. Handlers run on the module's serial thread; the
// mutex keeps a test or a second caller safe all the same.
#pragma once

#include "module/module_dispatcher.h"
#include "physics/device_model.h"
#include "physics/instrument_physics.h"
#include "physics/scan_options.h"
#include "physics/sweep_synth.h"
#include "world/sim_world.h"

#include <mutex>
#include <optional>
#include <random>

namespace kmrsim {

// Status words of the measuring commands.
inline constexpr uint16_t kTrigTriggerTimeout = 4;
inline constexpr uint16_t kStatusNoSweep = 2; // a block request before any sweep

class ScanModule {
public:
    ScanModule(SimWorld &world, const CalibrationContent &content, ScanOptions options);

    std::vector<Reply> sweep(const wire::Frame &command);
    std::vector<Reply> block(const wire::Frame &command);
    std::vector<Reply> log(const wire::Frame &command);

    DeviceModel device() const;
    // The run-time control's switch: the next sweep or reading goes through this device.
    void setDevice(DeviceModel device);
    const InstrumentPhysics &physics() const { return physics_; }
    // The sweep the laser makes now (the simulated laser's, else the options').
    SweepPlan currentSweep() const;
    LaserSpectrum laser() const;
    double readingTenths() const;

private:
    Reply blockReply(int code, int offset, int count) const;

    SimWorld &world_;
    ScanOptions options_;
    InstrumentPhysics physics_;
    DeviceModel device_;

    mutable std::mutex mutex_;
    std::mt19937_64 rng_;
    std::optional<SweepData> last_;
    int blockRequestsSinceSweep_ = 0;
};

} // namespace kmrsim
