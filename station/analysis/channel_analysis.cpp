/*
 * Finds channels in one spectrum. commonPart derives the grid step, the extremes, the levels at
 * the two limit wavelengths and an 11-point moving average. Then either reflection measures the
 * single notch around the deepest point, or transmission finds every prominent peak and measures
 * its band. AnalyzeChannels checks the lengths, the point count and the step before either runs,
 * and records a refusal instead when a check fails. Every edge is placed by linear interpolation
 * between neighbouring samples using the rounded step, not the actual spacing.
 */
#include "analysis/channel_analysis.h"

#include "text/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace station {

namespace {

constexpr int kHalfWidth = 5;             // 11-point moving average
constexpr double kCandidateWindow = 5.0;  // dB below the spectrum maximum
constexpr double kProminence = 1.0;       // dB above some sample back to the previous peak
constexpr double kExtraSideDrop = 5.0;    // a side falls by more than dBDown + this
constexpr double kNotchHalfWindow = 10.0; // nm around the deepest point

// Results shared by both directions. maximum and minimum start far outside any real level, so the
// first sample replaces them.
struct Common {
    double step = 0.0;
    double dBDown = 0.0;
    double maximum = -10000000.0;
    double minimum = 100000000.0;
    std::size_t minIndex = 0;
    double lowerPower = 0.0;
    double upperPower = 0.0;
    std::vector<float> smoothed;
};

struct Input {
    std::span<const float> wavelength;
    std::span<const float> power;
};

Common commonPart(const Input &in, const AnalysisSettings &settings) {
    const auto &w = in.wavelength;
    const auto &p = in.power;
    const std::size_t last = p.size() - 1;
    Common c;
    c.dBDown = settings.levelDb;
    // The step is used as its "0.0000" text shows it, for every interpolation.
    c.step = roundedAsText((double(w[100]) - double(w[0])) * 0.01, 4);
    const double lower = settings.lowerLimitNm;
    const double upper = settings.upperLimitNm;
    c.smoothed.assign(p.size(), 0.0f);

    // Only samples with a full five-sample window on both sides are averaged here and can become
    // minIndex. A limit wavelength matches every sample within one step of it, and the last match
    // wins.
    for (std::size_t i = kHalfWidth; i <= last - kHalfWidth; ++i) {
        if (std::fabs(w[i] - lower) <= c.step)
            c.lowerPower = p[i];
        if (std::fabs(w[i] - upper) <= c.step)
            c.upperPower = p[i];
        if (p[i] > c.maximum)
            c.maximum = p[i];
        if (p[i] < c.minimum) {
            c.minimum = p[i];
            c.minIndex = i;
        }
        double sum = 0.0;
        for (std::size_t k = i - kHalfWidth; k <= i + kHalfWidth; ++k)
            sum += p[k];
        c.smoothed[i] = float(sum / (2 * kHalfWidth + 1));
    }
    // The ends count for the extremes but never move the deepest point; their smoothing
    // averages what lies between them and the end.
    double headSum = 0.0;
    double tailSum = 0.0;
    // The ends get a cumulative average instead: smoothed[0] is p[0], smoothed[1] is
    // (p[0]+p[1])/2, and so on up to five samples; the tail mirrors this from p[last].
    for (std::size_t i = 0; i < kHalfWidth; ++i) {
        for (float v : {p[i], p[last - i]}) {
            c.maximum = std::max<double>(c.maximum, v);
            c.minimum = std::min<double>(c.minimum, v);
        }
        headSum += p[i];
        tailSum += p[last - i];
        c.smoothed[i] = float(headSum / double(i + 1));
        c.smoothed[last - i] = float(tailSum / double(i + 1));
    }
    return c;
}

ChannelRow rowOf(double centre, double bandwidth, double top) {
    ChannelRow row;
    row.centreNm = float(centre);
    row.centreTHz = centreFrequencyTHz(row.centreNm);
    row.bandwidthNm = float(bandwidth);
    row.levelDb = float(top);
    return row;
}

void reflection(const Input &in, const Common &c, ChannelAnalysis &out) {
    const auto &w = in.wavelength;
    const auto &p = in.power;
    const long last = long(p.size()) - 1;

    // reach is the 10 nm half-window counted in samples, so a 0.05 nm step gives 200 samples. lo
    // and hi are clamped to the array ends.
    const double reach = kNotchHalfWindow / c.step;
    const long centre = long(c.minIndex);
    const long lo = reach >= double(centre) ? 0 : long(std::nearbyint(double(centre) - reach));
    const long hi =
        reach >= double(last - centre) ? last : long(std::nearbyint(double(centre) + reach));
    double top = p[std::size_t(std::clamp(lo, 0L, last))];
    for (long i = std::max(lo, 0L); i <= std::min(hi, last); ++i)
        top = std::max<double>(top, p[std::size_t(i)]);
    const double level = top - c.dBDown;

    // Nearest crossings of the level on either side of the deepest point.
    long a = -1;
    double previous = 0.0;
    // Walks outward from the deepest point with d as the depth below top. It stops at the first
    // sample back within dBDown of top that follows one deeper than that. Because previous starts
    // at 0, the deepest sample itself never ends the walk.
    for (long i = centre; i >= 0; --i) {
        const double d = top - p[std::size_t(i)];
        if (d <= c.dBDown && previous > c.dBDown) {
            a = i;
            break;
        }
        previous = d;
    }
    long b = -1;
    previous = 0.0;
    for (long i = centre; i <= last; ++i) {
        const double d = top - p[std::size_t(i)];
        if (d <= c.dBDown && previous > c.dBDown) {
            b = i;
            break;
        }
        previous = d;
    }
    // No channel is added when either crossing is missing or the left crossing falls on sample 0.
    if (a <= 0 || b <= 0)
        return;

    const double pa = p[std::size_t(a)], pa1 = p[std::size_t(a + 1)];
    const double pb = p[std::size_t(b)], pb1 = p[std::size_t(b - 1)];
    // Interpolates between a and a+1: with pa=-2, pa1=-6 and level=-3, the edge lies (1/4) step to
    // the right of w[a]. The right edge mirrors this, using b and b-1.
    const double left = w[std::size_t(a)] + c.step * (pa - level) / (pa - pa1);
    const double right = w[std::size_t(b)] - c.step * (pb - level) / (pb - pb1);
    out.channels.push_back(rowOf((left + right) * 0.5, right - left, top));
}

struct Band {
    std::size_t a = 0, b = 0, peak = 0;
};

void transmission(const Input &in, const Common &c, ChannelAnalysis &out) {
    const auto &w = in.wavelength;
    const auto &p = in.power;
    const std::size_t last = p.size() - 1;
    const auto &s = c.smoothed;

    // A candidate must stand more than the prominence above the lowest sample back to
    // the previous accepted peak (inclusive): keep that minimum as the scan goes.
    std::vector<std::size_t> peaks;
    float lowestSincePeak = p[0];
    for (std::size_t i = 1; i + 1 <= last; ++i) {
        lowestSincePeak = std::min(lowestSincePeak, p[i]);
        // A candidate must lie within 5 dB of the spectrum maximum and be a local maximum of the
        // smoothed curve, meaning rising or flat before it and falling after.
        if (!(c.maximum - p[i] <= kCandidateWindow && s[i - 1] <= s[i] && s[i] > s[i + 1]))
            continue;
        if (double(p[i]) - lowestSincePeak > kProminence) {
            peaks.push_back(i);
            // Resetting the minimum to this peak's level means a later candidate must stand more
            // than 1 dB above the deepest sample after this peak. If nothing lower follows, it
            // must stand that far above this peak itself.
            lowestSincePeak = p[i];
        }
    }
    if (peaks.empty())
        return;

    const double sideDrop = c.dBDown + kExtraSideDrop;
    std::vector<Band> bands;
    for (std::size_t n = 0; n < peaks.size(); ++n) {
        const std::size_t ip = peaks[n];
        // Each peak's edge search stops at its neighbouring peaks, or at the spectrum ends for the
        // first and last peak.
        const std::size_t leftBound = n == 0 ? 0 : peaks[n - 1];
        const std::size_t rightBound = n + 1 == peaks.size() ? last : peaks[n + 1];
        const double top = p[ip];
        // Outermost crossings before the side has dropped far enough.
        std::size_t a = 0, b = 0;
        bool leftFalls = false, rightFalls = false, aFound = false, bFound = false;
        // Counts m down from ip to leftBound, and a keeps the last (outermost) crossing seen. The
        // walk ends once a sample lies more than dBDown+5 below top, which is 8 dB for a 3 dB
        // level.
        for (std::size_t m = ip + 1; m-- > leftBound;) {
            if (top - p[m] >= c.dBDown && top - p[m + 1] <= c.dBDown) {
                a = m + 1;
                aFound = true;
            }
            if (top - p[m] > sideDrop) {
                leftFalls = true;
                break;
            }
        }
        for (std::size_t m = ip; m <= rightBound; ++m) {
            if (top - p[m] >= c.dBDown && top - p[m - 1] <= c.dBDown) {
                b = m - 1;
                bFound = true;
            }
            if (top - p[m] > sideDrop) {
                rightFalls = true;
                break;
            }
        }
        // With a negative dBDown a side can fall without ever crossing the level: no edge,
        // no channel.
        if (leftFalls && rightFalls && aFound && bFound)
            bands.push_back({a, b, ip});
    }
    if (bands.empty())
        return;

    out.channels.reserve(bands.size());
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const Band &band = bands[k];
        const double top = p[band.peak];
        const double level = top - c.dBDown;
        // The search bounds keep a at least 1 and b at most last-1, so both neighbours exist.
        const double pa = p[band.a], paPrev = p[band.a - 1];
        const double pb = p[band.b], pbNext = p[band.b + 1];
        // Two samples both on the level leave the edge at the sample itself.
        const double left =
            w[band.a] - (paPrev == pa ? 0.0 : c.step * (level - pa) / (paPrev - pa));
        const double right =
            w[band.b] + (pbNext == pb ? 0.0 : c.step * (level - pb) / (pbNext - pb));
        out.channels.push_back(rowOf((left + right) * 0.5, right - left, top));
    }
}

} // namespace

ChannelAnalysis AnalyzeChannels(std::span<const float> wavelengthNm, std::span<const float> level,
                                const AnalysisSettings &settings) {
    ChannelAnalysis out;
    // Both counts are recorded even for a refusal, so a face can show the mismatch.
    out.wavelengthCount = wavelengthNm.size();
    out.levelCount = level.size();
    if (wavelengthNm.size() != level.size()) {
        out.refusal = AnalysisRefusal::LengthMismatch;
        return out;
    }
    if (level.size() < std::size_t(kMinAnalysisPoints)) {
        out.refusal = AnalysisRefusal::TooFewPoints;
        return out;
    }
    const Input in{wavelengthNm, level};
    Common c = commonPart(in, settings);
    out.stepNm = c.step;
    // Written as a negation so that a NaN step is refused along with zero and negative steps.
    if (!(c.step > 0.0)) {
        out.refusal = AnalysisRefusal::WavelengthsNotRising;
        return out;
    }
    out.lowerLimitLevel = c.lowerPower;
    out.upperLimitLevel = c.upperPower;
    if (settings.direction == AnalysisDirection::Transmission)
        transmission(in, c, out);
    else
        reflection(in, c, out);
    return out;
}

const char *AnalysisRefusalText(AnalysisRefusal refusal) {
    switch (refusal) {
    case AnalysisRefusal::None:
        return "analysed";
    case AnalysisRefusal::LengthMismatch:
        return "not as many levels as wavelengths";
    case AnalysisRefusal::TooFewPoints:
        return "too few points (at least 101 are needed)";
    case AnalysisRefusal::WavelengthsNotRising:
        return "the wavelengths do not rise";
    }
    // Reached only for a value outside the named enumerators.
    return "unknown refusal";
}

} // namespace station
