/*
 * Holds the three channel detector models and the clock fringe frequencies taken from the
 * calibration. It answers per-wavelength questions: reference-curve differences in dB, and the
 * clock signal's phase and fringe value at a laser frequency.
 */
#include "physics/instrument_physics.h"

#include <algorithm>
#include <cmath>

namespace kmrsim {

InstrumentPhysics::InstrumentPhysics(const CalibrationContent &content, double clockSpacingFactor)
    : content_(content), ch1_(DetectorModel::forChannel(content, DetectorChannel::Ch1)),
      ch2_(DetectorModel::forChannel(content, DetectorChannel::Ch2)),
      ch3_(DetectorModel::forChannel(content, DetectorChannel::Ch3)) {
    // Fringes over the whole tuning range of any laser we simulate, with room to spare.
    const double lo = kLightNmMHz / 1700.0, hi = kLightNmMHz / 1400.0;
    fringes_ = clockFringesMHz(content, lo, hi);
    // Sorted so clockPhase can binary-search. The spacing factor then stretches the fringes about
    // the frequency of 1565 nm.
    std::sort(fringes_.begin(), fringes_.end());
    if (clockSpacingFactor != 1.0 && !fringes_.empty()) {
        const double mid = kLightNmMHz / 1565.0;
        for (double &f : fringes_)
            f = mid + (f - mid) * clockSpacingFactor;
    }
    if (wideConverterModel(content.modelType)) {
        clockMid_ = 34000.0;
        clockSwing_ = 36000.0;
    }
}

const DetectorModel &InstrumentPhysics::detector(DetectorChannel ch) const {
    switch (ch) {
    case DetectorChannel::Ch1:
        return ch1_;
    case DetectorChannel::Ch2:
        return ch2_;
    case DetectorChannel::Ch3:
        break;
    }
    return ch3_;
}

double InstrumentPhysics::curveDb(const std::vector<int16_t> &curve, double nm) const {
    const size_t n = curve.size();
    const double a = content_.powerRefStartPm, b = content_.powerRefStopPm;
    if (n < 2 || !(b > a))
        return 0.0;
    // Linear between the curve's points, the end segments carried on beyond them.
    const double step = (b - a) / static_cast<double>(n - 1);
    // x is the position counted in curve points; e.g. a = 1500000 pm, b = 1600000 pm and 101
    // points give a step of 1000 pm, and 1550.5 nm lands at 50.5.
    const double x = (nm * 1000.0 - a) / step;
    const size_t k =
        static_cast<size_t>(std::clamp(std::floor(x), 0.0, static_cast<double>(n - 2)));
    // Curve values are thousandths of a dB.
    return (curve[k] + (curve[k + 1] - curve[k]) * (x - static_cast<double>(k))) / 1000.0;
}

double InstrumentPhysics::referenceDifferenceDb(double nm) const {
    return -curveDb(content_.powerRefCorrA, nm);
}

double InstrumentPhysics::ch2DifferenceDb(double nm) const {
    return curveDb(content_.powerRefCorrB, nm) - curveDb(content_.powerRefCorrA, nm);
}

double InstrumentPhysics::clockPhase(double MHz) const {
    const size_t n = fringes_.size();
    if (n < 2)
        return 0.0;
    auto it = std::upper_bound(fringes_.begin(), fringes_.end(), MHz);
    size_t j = static_cast<size_t>(it - fringes_.begin());
    // j ends as the fringe at or below MHz. Clamping keeps an outside frequency on the first or
    // last interval, so the phase extends below 0 or past n-1.
    j = std::clamp<size_t>(j, 1, n - 1) - 1;
    return static_cast<double>(j) + (MHz - fringes_[j]) / (fringes_[j + 1] - fringes_[j]);
}

double InstrumentPhysics::clockFringe(double MHz) const {
    if (fringes_.size() < 2)
        return 0.5;
    // Each whole phase step is one cosine period between 0 and 1, peaking on the fringe
    // frequencies.
    return 0.5 * (1.0 + std::cos(6.283185307179586 * clockPhase(MHz)));
}

} // namespace kmrsim
