/*
 * Builds the conversions between light power, calibrated level and raw ADC word for one channel.
 * forChannel picks the channel's level table and, on wide-converter models, its dark offset,
 * coding and 16-bit range. levelAt interpolates that table, rawForLevel and quantise turn a level
 * into the word the module sends, and decode reverses them as the reader does.
 */
#include "physics/detector_model.h"

#include <algorithm>
#include <cmath>

namespace kmrsim {

bool wideConverterModel(int modelType) {
    return modelType == 1 || modelType == 4 || modelType == 5;
}

DetectorModel DetectorModel::forChannel(const CalibrationContent &c, DetectorChannel ch) {
    DetectorModel d;
    const int m = c.modelType;
    const LevelTable *table = &c.levelSign;
    if (ch == DetectorChannel::Ch2)
        table = &c.levelTias;
    else if (ch == DetectorChannel::Ch3)
        table = &c.levelRef;

    if (wideConverterModel(m)) {
        d.adcMax_ = 65535;
        d.floorOne_ = true;
        switch (ch) {
        case DetectorChannel::Ch1:
            d.dark_ = c.darkOffsetSign;
            break;
        case DetectorChannel::Ch2:
            // Channel 2 is log-coded only on model 1; models 4 and 5 read it linearly with their
            // own dark offset.
            d.logCoded_ = (m == 1);
            d.dark_ = (m == 1) ? c.darkOffsetTias1 : c.darkOffsetTias45;
            break;
        case DetectorChannel::Ch3:
            d.logCoded_ = true;
            d.dark_ = c.darkOffsetRef;
            break;
        }
    }

    // The count is clamped, so a negative count gives an empty model whose levelAt returns 0.
    const int count = std::clamp(c.breakpointCount, 0, kBreakpointSlots);
    for (int k = 0; k < count; ++k) {
        // Breakpoint powers are in 1/256 dBm; e.g. -2560 becomes -10 dBm.
        d.powerDbm_.push_back(c.breakpointPower[k] / 256.0);
        d.row0_.push_back((*table)[0][k]);
        d.row1_.push_back((*table)[1][k]);
    }
    d.t0_ = c.refPoints[0] / 10.0;
    d.t1_ = c.refPoints[1] / 10.0;
    return d;
}

double DetectorModel::levelAt(double dBm, double readingTenths) const {
    const size_t n = powerDbm_.size();
    if (n == 0)
        return 0.0;
    const double t = readingTenths / 10.0;
    // frac places the reading between the two reference points and is not clamped outside them;
    // e.g. t0 = 20, t1 = 30 and a reading of 250 tenths give 0.5.
    const double frac = (t1_ != t0_) ? (t - t0_) / (t1_ - t0_) : 0.0;
    auto levelOf = [&](size_t k) { return row0_[k] + (row1_[k] - row0_[k]) * frac; };
    if (n == 1)
        return levelOf(0);
    // Segment k..k+1 holding dBm; the end segments extend beyond the table.
    size_t k = 0;
    // Walks the falling breakpoints while dBm is below the next one, stopping at the last segment;
    // e.g. powers 0, -10, -20 and dBm -15 give k = 1.
    while (k + 2 < n && dBm < powerDbm_[k + 1])
        ++k;
    const double p0 = powerDbm_[k], p1 = powerDbm_[k + 1];
    if (p0 == p1)
        return levelOf(k);
    return levelOf(k) + (levelOf(k + 1) - levelOf(k)) * (dBm - p0) / (p1 - p0);
}

double DetectorModel::rawForLevel(double level) const {
    if (logCoded_)
        return dark_ + std::pow(10.0, level / 10000.0);
    return dark_ + level;
}

uint16_t DetectorModel::quantise(double raw) const {
    // Negative, zero and NaN values all give 0.
    if (!(raw > 0.0))
        return 0;
    return static_cast<uint16_t>(std::min(std::lround(raw), static_cast<long>(adcMax_)));
}

double DetectorModel::decode(uint16_t raw) const {
    double x = raw - dark_;
    // Wide models clamp below one count, so a word at or under the dark offset decodes to 0 when
    // log-coded.
    if (floorOne_ && x < 1.0)
        x = 1.0;
    if (logCoded_)
        return 10000.0 * std::log10(std::max(x, 1.0));
    return x;
}

double DetectorModel::rawNoise(double raw) const {
    // Log-coded channels: a linear photodiode word, read noise plus a little shot noise.
    // Linear-coded channels: a log amplifier, whose output noise hardly depends on level.
    if (logCoded_)
        return 1.0 + 0.0004 * std::max(raw - dark_, 0.0);
    // About 0.005 dB on the narrow converters (200 levels per dB), 0.003 dB on the wide.
    return adcMax_ > 20000 ? 2.0 : 1.0;
}

} // namespace kmrsim
