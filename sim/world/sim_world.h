// What the simulated module and the simulated laser share, so that their physics agree:
// the module sees light only while the laser emits, sweeps the range the laser was told,
// and the power meter reads the power at the wavelength the laser was tuned to.
// The laser's serial thread writes it, the module's serial thread reads it: all atomics.
#pragma once

#include "world/sim_options.h"

#include <atomic>

namespace kmrsim {

struct LaserState {
    std::atomic<bool> emissionOn{false};
    std::atomic<bool> sweeping{false};
    std::atomic<double> sweepStartNm{1520.0};
    std::atomic<double> sweepStopNm{1570.0};
    std::atomic<double> sweepSpeedNmPerS{100.0};
    std::atomic<double> wavelengthNm{1550.0}; // where the last tuning command left it
    std::atomic<double> minWavelengthNm{1500.0};
    std::atomic<double> maxWavelengthNm{1630.0};
};

struct SimWorld {
    explicit SimWorld(SimOptions opts) : options(std::move(opts)) {}
    const SimOptions options;
    LaserState laser;
    // False when no laser is simulated: the module then takes the sweep from its options
    // and always sees light.
    std::atomic<bool> laserSimulated{false};
};

} // namespace kmrsim
