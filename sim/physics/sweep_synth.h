// One averaged sweep as the module records it: the samples of CH-1, CH-3, the clock and
// CH-2, taken at a constant rate from the laser's trigger on.
#pragma once

#include "physics/device_model.h"
#include "physics/instrument_physics.h"
#include "physics/laser_model.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace kmrsim {

// Data channel codes of the block requests.
enum DataChannelCode { kCodeSign = 0, kCodeRefc = 1, kCodeRule = 2, kCodeTias = 3 };

struct SweepRequest {
    int sampleCount = 0;
    double samplesPerSecond = 0.0;
    int averageCount = 1;
};

struct SweepConditions {
    SweepPlan sweep;
    LaserSpectrum laser;
    double readingTenths = 0.0;
    bool noise = true;
    // Extra light on a detector input (dB), per detector: CH-1, CH-2, CH-3.
    std::array<double, 3> extraInputDb{0.0, 0.0, 0.0};
    // The fringe nearest this wavelength does not show (0: none).
    double missedFringeNearNm = 0.0;
};

struct SweepData {
    std::array<std::vector<uint16_t>, 4> byCode; // indexed by DataChannelCode
    int16_t readingTenths = 0;
    std::vector<double> wavelengthNm; // true wavelength of each sample
};

SweepData synthesiseSweep(const InstrumentPhysics &physics, const DeviceModel &device,
                          const SweepRequest &request, const SweepConditions &conditions,
                          std::mt19937_64 &rng);

// Light (dBm) a detector input sees at a wavelength: CH-1 and CH-2 through the device, CH-3
// from the laser directly, each with its spectral difference from CH-1.
double detectorInputDbm(const InstrumentPhysics &physics, const DeviceModel &device,
                        const LaserSpectrum &laser, DetectorChannel ch, double nm);

} // namespace kmrsim
