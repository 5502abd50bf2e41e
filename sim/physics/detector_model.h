// One detector channel of the module as the physics sees it: light in (dBm) gives a level in
// the library's decoded units exactly as the calibration's level tables say (the tables are
// the detector's own characterisation), and that level leaves the module as a raw ADC word
// in the model's coding (a log amplifier's linear word, or a linear word the reader takes
// the logarithm of), with its dark offset, quantisation and clipping.
#pragma once

#include "calibration/calibration_content.h"

#include <cstdint>
#include <vector>

namespace kmrsim {

enum class DetectorChannel { Ch1, Ch2, Ch3 };

class DetectorModel {
public:
    static DetectorModel forChannel(const CalibrationContent &content, DetectorChannel channel);

    // Decoded level for this much light at the operating-point reading (tenths). Between the
    // breakpoints the level runs linearly in dB, beyond them the end segments continue.
    double levelAt(double dBm, double readingTenths) const;
    // Raw ADC value (before quantisation) that decodes to this level.
    double rawForLevel(double level) const;
    // Rounded and clipped to the ADC's range.
    uint16_t quantise(double raw) const;
    // The level a raw word decodes to (dark offset, floor, log coding).
    double decode(uint16_t raw) const;

    bool logCoded() const { return logCoded_; }
    int adcMax() const { return adcMax_; }
    // Raw noise for one sweep at this raw value (standard deviation, counts).
    double rawNoise(double raw) const;

private:
    bool logCoded_ = false;
    double dark_ = 0.0;     // raw offset the reader subtracts (0 where it subtracts none)
    bool floorOne_ = false; // the reader replaces results below 1 by 1
    int adcMax_ = 16383;
    std::vector<double> powerDbm_; // breakpoints, falling
    std::vector<double> row0_, row1_;
    double t0_ = 0.0, t1_ = 0.0;
};

// Models with a 16-bit converter and dark-offset subtraction in the reader.
bool wideConverterModel(int modelType);

} // namespace kmrsim
