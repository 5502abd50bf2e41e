// Channel analysis of one spectrum, numbers in and numbers out: the notch around the
// deepest point (reflection) or every pass band (transmission), each with its centre, its
// bandwidth at `levelDb` below its top and its level. Faces format the numbers themselves.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace station {

enum class AnalysisDirection { Reflection = 0, Transmission = 1 };

struct AnalysisSettings {
    AnalysisDirection direction = AnalysisDirection::Transmission;
    // How far below a channel's top its edges lie, in dB: 3 gives the -3 dB bandwidth.
    // A negative value is taken as it is (edges above the top: no transmission channel).
    double levelDb = 3.0;
    // The levels read at these wavelengths are reported as lowerLimitLevel/upperLimitLevel
    // (the insertion loss at the edges of a band of interest); 0 reads nothing.
    double lowerLimitNm = 0.0;
    double upperLimitNm = 0.0;
};

enum class AnalysisRefusal {
    None,
    LengthMismatch,      // not as many levels as wavelengths
    TooFewPoints,        // fewer than kMinAnalysisPoints
    WavelengthsNotRising // the grid step (from point 100) is not positive
};

inline constexpr int kMinAnalysisPoints = 101; // the grid step reads point 100

// One channel. Single precision: what the instrument delivers and the tables show.
struct ChannelRow {
    float centreNm = 0.0f;
    float centreTHz = 0.0f; // 299792.458 / centreNm
    float bandwidthNm = 0.0f;
    float levelDb = 0.0f; // the channel's top (dB after background removal, dBm before)
};

struct ChannelAnalysis {
    AnalysisRefusal refusal = AnalysisRefusal::None;
    std::size_t wavelengthCount = 0;
    std::size_t levelCount = 0;
    double stepNm = 0.0; // grid step as used for every interpolation (rounded to 0.0001 nm)
    // Found channels in ascending wavelength; empty when none was found or refused.
    std::vector<ChannelRow> channels;
    double lowerLimitLevel = 0.0; // level at lowerLimitNm (0 when no point lies within a step)
    double upperLimitLevel = 0.0;
    bool analysed() const { return refusal == AnalysisRefusal::None; }
};

// Wavelengths in nm, ascending; levels in dB or dBm, one per wavelength.
ChannelAnalysis AnalyzeChannels(std::span<const float> wavelengthNm, std::span<const float> level,
                                const AnalysisSettings &settings);

// An English sentence for a refusal (for logs and headless faces).
const char *AnalysisRefusalText(AnalysisRefusal refusal);

// Centre frequency in THz, in single precision as the tables show it.
inline float centreFrequencyTHz(float centreNm) {
    return 299792.458f / centreNm;
}

} // namespace station
