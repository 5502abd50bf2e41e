// Everything that differs between module models, in one table by model type (the byte
// the calibration table carries): a fact about a model is looked up here, never tested
// by number at the place that needs it.
#pragma once

#include <cstdint>

namespace lumavo {

// How a model codes a detector channel's raw samples (the clock is always plain).
enum class SampleCoding {
    Plain,     // the sample as it is
    Dark,      // minus a dark offset, at least 1
    LogDark,   // 10000·log10 of (minus a dark offset, at least 1)
    NotStored, // the model has no such detector
};

// Which of the calibration's dark offsets a channel subtracts.
enum class DarkOffset { None, Sign, Tias45, Tias1, Ref };

struct ChannelCoding {
    SampleCoding coding;
    DarkOffset dark;
};

struct ModelProfile {
    const char *name; // empty for an unknown type
    ChannelCoding sign, ref, tias;
    // Detectors a caller may choose: 1 (CH-1 only) or 2 (CH-1 and CH-2); 0 for an unknown
    // type, which returns no spectrum and no trace.
    int detectors;
    // The spectrum of CH-1 is the blend of both detectors (the CH-2 block is fetched too).
    bool blendsDetectors;
    // The frequency clock comes from outside: the module cannot run without a .fclk file.
    bool externalClock;
    // Samples per sweep at a free speed: 10000 for the fast models, else 9000.
    int sweepSamples;
    // Most samples of a fixed-step sweep; a longer one is cut short.
    int fixedStepCap;
    int32_t saturationCh1;
    int32_t saturationCh2;
    int32_t saturationCh3;
};

// Model types 0..5 are KMR-100, KMR-200, KMR-100DC, KMR-100M, KMR-200EF, KMR-200DC; any
// other type gets the unknown profile (no name, no detector samples, the 15800 limits).
const ModelProfile &ProfileOf(int modelType);

} // namespace lumavo
