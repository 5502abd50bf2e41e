// Everything the module's light path does, built from the calibration content it carries:
// the three detectors, the frequency clock's fringes, and the spectral differences of the
// reference and CH-2 from CH-1 that the correction curves describe.
#pragma once

#include "calibration/calibration_content.h"
#include "physics/detector_model.h"

#include <vector>

namespace kmrsim {

class InstrumentPhysics {
public:
    // clockSpacingFactor stretches the fringe spacing about the band's middle (a fault:
    // the clock no longer matches its calibration).
    explicit InstrumentPhysics(const CalibrationContent &content, double clockSpacingFactor = 1.0);

    const CalibrationContent &content() const { return content_; }
    const DetectorModel &detector(DetectorChannel ch) const;

    // dB the reference (CH-3) reads above the light CH-1 would read (from corrA).
    double referenceDifferenceDb(double nm) const;
    // dB CH-2 reads above CH-1 (from corrB - corrA).
    double ch2DifferenceDb(double nm) const;

    // Fringe order at an optical frequency: a whole number exactly at each fringe peak.
    double clockPhase(double MHz) const;
    // Fringe transmission 0..1, peaks of 1 at the fringes.
    double clockFringe(double MHz) const;
    const std::vector<double> &fringesMHz() const { return fringes_; }

    // Clock word: mid-scale and peak-to-peak swing of the fringes for this converter.
    double clockMid() const { return clockMid_; }
    double clockSwing() const { return clockSwing_; }

private:
    double curveDb(const std::vector<int16_t> &curve, double nm) const;

    CalibrationContent content_;
    DetectorModel ch1_, ch2_, ch3_;
    std::vector<double> fringes_;
    double clockMid_ = 8200.0;
    double clockSwing_ = 9000.0;
};

} // namespace kmrsim
