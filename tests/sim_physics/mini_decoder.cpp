/*
 * Decodes module words independently for the physics tests, in the order the tests chain them.
 * decodeWord removes a dark offset and, for some channels, takes 10000*log10 by model type.
 * levelToDbm interpolates the two level-table rows to the reading, then maps the level
 * piecewise-linearly to dBm. correctionDb gives the reference correction, which tests subtract
 * after the reference level. expectedFringesMHz lists clock lines for each clock kind, and
 * fringePeaks finds clock peaks to set against them.
 */
#include "mini_decoder.h"

#include <algorithm>
#include <cmath>

namespace physicstest {

using kmrsim::CalibrationContent;

double decodeWord(const CalibrationContent &c, Channel ch, uint16_t raw) {
    const double x = raw;
    // Clamps at 1, so log10 never sees zero or a negative number. For example, raw 100 with offset
    // 150 gives 1, and log10 of that is 0.
    auto minus = [](double v, double d) { return std::max(v - d, 1.0); };
    switch (c.modelType) {
    case 1:
        if (ch == Sign)
            return minus(x, c.darkOffsetSign);
        if (ch == Tias)
            return 10000.0 * std::log10(minus(x, c.darkOffsetTias1));
        return 10000.0 * std::log10(minus(x, c.darkOffsetRef));
    case 4:
    case 5:
        if (ch == Sign)
            return minus(x, c.darkOffsetSign);
        if (ch == Tias)
            return minus(x, c.darkOffsetTias45);
        return 10000.0 * std::log10(minus(x, c.darkOffsetRef));
    // Model types other than 1, 4 and 5 return the raw count unchanged.
    default:
        return x;
    }
}

double levelToDbm(const CalibrationContent &c, Channel ch, double level, int reading) {
    const kmrsim::LevelTable &t = ch == Sign ? c.levelSign : ch == Tias ? c.levelTias : c.levelRef;
    // refPoints and reading are in tenths. Each breakpoint level is interpolated linearly between
    // the two rows, so refPoints 250 and 450 with reading 350 land halfway, and readings outside
    // them extrapolate.
    const double t0 = c.refPoints[0] / 10.0, t1 = c.refPoints[1] / 10.0, r = reading / 10.0;
    const int n = c.breakpointCount;
    std::vector<double> lv(n), pw(n);
    for (int k = 0; k < n; ++k) {
        lv[k] = t[0][k] + (t[1][k] - t[0][k]) * (r - t0) / (t1 - t0);
        pw[k] = c.breakpointPower[k] / 256.0;
    }
    int k = 0;
    // Stops at the first segment whose upper level is not below the level, or at the last segment
    // n-2. Levels beyond either end extrapolate from the end segment; this needs at least two
    // breakpoints and rising levels.
    while (k < n - 2 && !(level > lv[k + 1]))
        ++k;
    return pw[k] + (pw[k + 1] - pw[k]) * (level - lv[k]) / (lv[k + 1] - lv[k]);
}

double correctionDb(const CalibrationContent &c, bool curveB, double nm) {
    const auto &curve = curveB ? c.powerRefCorrB : c.powerRefCorrA;
    const double a = c.powerRefStartPm, b = c.powerRefStopPm;
    const size_t n = curve.size();
    // Points are evenly spaced from start to stop pm, and k is clamped to the first and last
    // segment. For example, with start 1500000, stop 1600000 and 11 points, 1545 nm falls halfway
    // between points 4 and 5. Values are in thousandths of dB.
    const double pm = nm * 1000.0, step = (b - a) / static_cast<double>(n - 1);
    size_t k = std::min(static_cast<size_t>(std::max((pm - a) / step, 0.0)), n - 2);
    const double xa = a + step * static_cast<double>(k);
    return (curve[k] + (curve[k + 1] - curve[k]) * (pm - xa) / step) / 1000.0;
}

std::vector<double> expectedFringesMHz(const CalibrationContent &c, double lo, double hi) {
    std::vector<double> out;
    const double off = c.clockOffsetMHz;
    if (c.clockKind == 0) {
        const double c1 = (c.corrFreq1Word + 180000.0) * 1000.0;
        const double c2 = (c.corrFreq2Word + 180000.0) * 1000.0;
        const double a1 = c1 + c.corrShift1MHz, a2 = c2 + c.corrShift2MHz;
        // Walks the 50000 MHz grid from one step below lo. After removing the offset, each grid
        // line is mapped through the straight line that takes c1 to a1 and c2 to a2.
        for (double g = std::floor(lo / 50000.0) * 50000.0 - 50000.0; g < hi + 50000.0;
             g += 50000.0) {
            const double f = a1 + (a2 - a1) * (g - off - c1) / (c2 - c1);
            if (f >= lo && f <= hi)
                out.push_back(f);
        }
    } else if (c.clockKind == 1) {
        // A comb of 4000 lines spaced by fsrMHz around the base frequency, shifted down by the
        // offset.
        for (long m = -2000; m < 2000; ++m) {
            const double f = c.baseFrequencyMHz + m * static_cast<double>(c.fsrMHz) - off;
            if (f >= lo && f <= hi)
                out.push_back(f);
        }
    } else {
        for (uint32_t line : c.clockTableMHz)
            if (line - off >= lo && line - off <= hi)
                out.push_back(line - off);
    }
    return out;
}

// Models 1, 4 and 5 are the ones decodeWord treats with dark offsets; they get the higher limits.
double saturationLimit(int model, Channel ch) {
    const bool wide = model == 1 || model == 4 || model == 5;
    if (!wide)
        return 15800.0;
    return ch == Sign ? 47800.0 : 48000.0;
}

std::vector<double> fringePeaks(const std::vector<double> &s) {
    std::vector<double> peaks;
    if (s.size() < 3)
        return peaks;
    const auto [mn, mx] = std::minmax_element(s.begin(), s.end());
    const double mid = 0.5 * (*mn + *mx);
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        // Uses >= on the left and > on the right, so a flat top of two equal samples counts once,
        // at its right sample.
        if (s[i] > mid && s[i] >= s[i - 1] && s[i] > s[i + 1]) {
            const double a = s[i - 1], b = s[i], c = s[i + 1];
            const double denom = a - 2 * b + c;
            // Vertex of the parabola through the three samples. For example, a=1, b=3, c=2 gives
            // an offset of +1/6, toward the larger neighbour.
            peaks.push_back(static_cast<double>(i) + (denom != 0.0 ? 0.5 * (a - c) / denom : 0.0));
        }
    }
    return peaks;
}

} // namespace physicstest
