// What a model type decides beyond the sample coding: its name, whether it needs an
// external frequency-clock file, and the detector saturation limits.
#pragma once

#include <cstdint>

namespace lumavo {

struct ModelProperties {
    const char *name; // empty for an unknown type
    bool externalClock;
    int32_t saturationCh1;
    int32_t saturationCh2;
    int32_t saturationCh3;
};

// Unknown types get an empty name, the 15800 limits and no external clock.
const ModelProperties &LookUpModel(int modelType);

} // namespace lumavo
