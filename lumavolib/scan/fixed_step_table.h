// Fixed-step sweeps: the sample rate and wavelength step the module uses at each laser
// speed it supports.
#pragma once

namespace lumavo {

struct FixedStep {
    int sweepSpeed; // nm/s
    int sampleRate; // samples per second
    int stepPm;     // pm per sample
};

// nullptr for a speed the module has no fixed step for.
const FixedStep *FindFixedStep(int sweepSpeed);

} // namespace lumavo
