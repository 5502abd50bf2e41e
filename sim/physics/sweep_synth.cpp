/*
 * Turns a sweep request and its conditions into the module's recorded samples: for each sample
 * time it finds the wavelength, adds laser power, device transmission and per-channel differences,
 * converts that light to detector readings with optional Gaussian noise, and builds the clock
 * channel from the instrument's fringe on top of the reference reading. detectorInputDbm gives the
 * same noiseless light sums for a single channel and wavelength, without the detector floor or the
 * extra input light. One random generator, passed in by the caller, supplies every noise draw in
 * sample order.
 */
#include "physics/sweep_synth.h"

#include <algorithm>
#include <cmath>

namespace kmrsim {

namespace {
// A detector never reads below its noise-equivalent power.
constexpr double kFloorMilliwatt = 3.1622776601683794e-8; // -75 dBm

// Adds the floor in linear milliwatts, not in dB, so strong light is barely changed while weak
// light levels off: an input of -75 dBm becomes about -72 dBm, since the two equal powers double.
double withFloor(double dBm) {
    return 10.0 * std::log10(std::pow(10.0, dBm / 10.0) + kFloorMilliwatt);
}
} // namespace

double detectorInputDbm(const InstrumentPhysics &physics, const DeviceModel &device,
                        const LaserSpectrum &laser, DetectorChannel ch, double nm) {
    const double p = laser.powerDbm(nm);
    switch (ch) {
    case DetectorChannel::Ch1:
        return p + device.transmissionDb(nm);
    case DetectorChannel::Ch2:
        return p + device.transmissionDb(nm) + physics.ch2DifferenceDb(nm);
    case DetectorChannel::Ch3:
        break;
    }
    // CH-3 sees the laser through the reference tap only, never through the device; a channel
    // value outside the switch also lands here.
    return p + physics.referenceDifferenceDb(nm);
}

SweepData synthesiseSweep(const InstrumentPhysics &physics, const DeviceModel &device,
                          const SweepRequest &request, const SweepConditions &cond,
                          std::mt19937_64 &rng) {
    SweepData out;
    // A negative sample count is treated as zero.
    const int n = std::max(request.sampleCount, 0);
    out.readingTenths = static_cast<int16_t>(std::lround(cond.readingTenths));
    for (auto &v : out.byCode)
        v.resize(static_cast<size_t>(n));
    out.wavelengthNm.resize(static_cast<size_t>(n));
    // The negated comparison also catches a NaN rate; the channels then keep n zero samples and
    // the wavelengths stay zero.
    if (n == 0 || !(request.samplesPerSecond > 0.0))
        return out;

    std::normal_distribution<double> gauss(0.0, 1.0);
    // The module averages the sweeps: the noise falls with the square root of their number.
    const double noiseScale =
        cond.noise ? 1.0 / std::sqrt(static_cast<double>(std::max(request.averageCount, 1))) : 0.0;

    const DetectorModel &d1 = physics.detector(DetectorChannel::Ch1);
    const DetectorModel &d2 = physics.detector(DetectorChannel::Ch2);
    const DetectorModel &d3 = physics.detector(DetectorChannel::Ch3);
    auto sample = [&](const DetectorModel &d, double dBm) {
        // Each reading is the floored light turned into a level at the calibration reading, then
        // into a raw value, plus unit Gaussian noise weighted by the detector's own noise at that
        // raw value, then quantised.
        const double raw = d.rawForLevel(d.levelAt(withFloor(dBm), cond.readingTenths));
        return d.quantise(raw + noiseScale * d.rawNoise(raw) * gauss(rng));
    };

    // The clock photodiode shares the reference tap: its fringes ride on the reference's
    // level, which the reader's clock compensation (reference maximum minus reference)
    // takes off again. Top of that envelope: the strongest the reference can read.
    const double refTop = d3.levelAt(cond.laser.maxDbm() + 0.6, cond.readingTenths);
    // The sentinel lies far from any real phase, so without a missed fringe the test in the loop
    // never matches.
    double missedPhase = -1e9;
    if (cond.missedFringeNearNm > 0.0)
        missedPhase = std::round(physics.clockPhase(kLightNmMHz / cond.missedFringeNearNm));

    const double adcMax = wideConverterModel(physics.content().modelType) ? 65535.0 : 16383.0;
    for (int i = 0; i < n; ++i) {
        // Sample i is taken i / samplesPerSecond seconds after the trigger: at 1000 samples per
        // second, sample 500 falls at 0.5 s.
        const double nm = cond.sweep.wavelengthAt(i / request.samplesPerSecond);
        out.wavelengthNm[i] = nm;
        const double p = cond.laser.powerDbm(nm);
        const double t = device.transmissionDb(nm);
        out.byCode[kCodeSign][i] = sample(d1, p + t + cond.extraInputDb[0]);
        out.byCode[kCodeTias][i] =
            sample(d2, p + t + physics.ch2DifferenceDb(nm) + cond.extraInputDb[1]);
        const uint16_t ref =
            sample(d3, p + physics.referenceDifferenceDb(nm) + cond.extraInputDb[2]);
        out.byCode[kCodeRefc][i] = ref;

        const double mhz = kLightNmMHz / nm;
        double fringe = physics.clockFringe(mhz);
        if (std::fabs(physics.clockPhase(mhz) - missedPhase) < 0.5)
            fringe = 0.0;
        // The reference's distance below its top is added to the clock, so a dimmer reference
        // pulls the clock down; the clock noise is a thousandth of the swing, scaled like the
        // detector noise.
        double clock = physics.clockMid() + physics.clockSwing() * (fringe - 0.5) +
                       (d3.decode(ref) - refTop) +
                       noiseScale * 0.001 * physics.clockSwing() * gauss(rng);
        // Rounded and held inside the converter range: 65535 is the largest 16-bit value and 16383
        // the largest 14-bit one.
        clock = std::clamp(std::round(clock), 0.0, adcMax);
        out.byCode[kCodeRule][i] = static_cast<uint16_t>(clock);
    }
    return out;
}

} // namespace kmrsim
