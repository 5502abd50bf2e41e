// The window's channel analysis step: its texts turned into the core's numbers, the core's
// rows and levels turned back into the table's rows and the texts the window shows.
#pragma once

#include "analysis/channel_analysis.h"
#include "station_names.h"

#include <span>
#include <string>
#include <vector>

namespace kmrdemo {

enum MeasureDirection { kReflection = 0, kTransmission = 1 };

// One row of ChannelResults: centre wavelength nm, bandwidth nm, level dBm or dB.
struct ChannelRow {
    float centre = 0.0f;
    float bandwidth = 0.0f;
    float level = 0.0f;
};

// ChannelResults[k - 1] is channel k. Its size is the array's dimension, which may be
// larger than ChannelCount (a reflection analysis sizes it to the spectrum).
using ChannelResults = std::vector<ChannelRow>;

struct AnalysisInput {
    std::span<const float> wavelength; // WavelengthData, nm, ascending
    std::span<const float> power;      // PowerData, dBm or dB
    std::string dBDownText;            // Text8, "-3.0" means 3 dB down
    std::string lowerLimitText;        // LimitText1, nm
    std::string upperLimitText;        // LimitText2, nm
    int direction = kReflection;       // MeasureDirection
    int languageMode = 1;              // of the refusal texts
};

struct AnalysisOutcome {
    bool analysed = false;   // false: the spectrum could not be analysed (see displayInfo)
    int channelCount = 0;    // ChannelCount
    std::string displayInfo; // " Reflection channel" / " Transmission channel" or the reason
    std::string lowerILText; // ILText1, "0.000"; empty when not analysed
    std::string upperILText; // ILText2
};

// Updates results only where the analysis defines them: a transmission analysis that finds
// no channel, and a spectrum that cannot be analysed, leave the previous rows in place.
AnalysisOutcome AnalyzeSpectrum(const AnalysisInput &in, ChannelResults &results);

using station::centreFrequencyTHz;
using station::kMinAnalysisPoints;

} // namespace kmrdemo
