/*
 * Works out each channel's production figures from the device's analytic transmission shape and
 * writes them as JSON fragments. productionTruth takes the device's channel truths and snaps each
 * centre to the 100 GHz grid anchored at 193.1 THz. It finds each width by walking out from the
 * peak within the channel's own stretch and bisecting the crossing. For bands it also scans the
 * grid window for loss, ripple and, on a demux, isolation. productionTruthJson calls
 * productionTruth once and formats its result as flat arrays.
 */
#include "physics/production_truth.h"

#include "physics/device_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kmrsim {

namespace {

// A 0.1 pm walk step: the walk only notices a crossing at a step that lands outside, and bisection
// then refines it between the last inside point and that one.
constexpr double kWalkStepNm = 0.0001;
// A 5 MHz scan step: a 12.5 GHz half-width gives 5000 intervals, so 5001 samples per window.
constexpr double kWindowStepGHz = 0.005;

// Fixed-point text with the given number of decimals, e.g. number(0.5, 2) gives "0.50".
std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

double gridTHzNear(double fTHz) {
    const double step = kTruthGridSpacingGHz * 1e-3;
    return 193.1 + std::round((fTHz - 193.1) / step) * step;
}

// Where the shape crosses `level`, walking from `fromNm` by `step` (inside: above the level
// for a band, below it for a notch) no further than `limitNm`; the crossing by bisection.
bool crossing(const DeviceModel &d, double fromNm, double step, double limitNm, double level,
              bool above, double &at) {
    // "Inside" means still on the peak's side of the level: above it for a band, below it for a
    // notch.
    auto inside = [&](double nm) {
        return above ? d.transmissionDb(nm) > level : d.transmissionDb(nm) < level;
    };
    // A start that is already outside, such as a level above a band's peak, has no crossing.
    if (!inside(fromNm))
        return false;
    double in = fromNm;
    // The loop test follows the sign of step, so the same loop walks left down to limitNm or right
    // up to it.
    for (double nm = fromNm + step; step > 0 ? nm <= limitNm : nm >= limitNm; nm += step) {
        if (!inside(nm)) {
            double out = nm;
            // Sixty halvings shrink the 0.1 pm bracket far below what a double can resolve near
            // 1550 nm, and in always stays inside and out always stays outside.
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (in + out);
                (inside(mid) ? in : out) = mid;
            }
            at = 0.5 * (in + out);
            return true;
        }
        in = nm;
    }
    // Still inside at limitNm: the level is not reached within the channel's stretch.
    return false;
}

// Sentinels far outside any dB value, so the first sample replaces both.
struct Extremes {
    double min = 1e9, max = -1e9;
};

Extremes windowExtremes(const DeviceModel &d, double gridTHz) {
    Extremes e;
    // The 1e-9 slack keeps the last sample at +12.5 GHz even when the repeated additions to g come
    // out a hair over it.
    for (double g = -kTruthWindowHalfGHz; g <= kTruthWindowHalfGHz + 1e-9; g += kWindowStepGHz) {
        // g is in GHz; a grid offset is turned into a wavelength through the optical frequency.
        const double v = d.transmissionDb(kLightNmTHz / (gridTHz + g * 1e-3));
        e.min = std::min(e.min, v);
        e.max = std::max(e.max, v);
    }
    return e;
}

} // namespace

std::vector<ProductionChannelTruth> productionTruth(const DeviceModel &device) {
    std::vector<ProductionChannelTruth> out;
    const auto channels = device.truth();
    const bool notch = device.kind() == DeviceModel::Kind::Notch;
    for (size_t i = 0; i < channels.size(); ++i) {
        const ChannelTruth &t = channels[i];
        ProductionChannelTruth p;
        // A notch's peak is its truth centre; a band's comes from bands()[i], so bands() is taken
        // in the same order as truth().
        p.peakNm = notch ? t.centreNm : kLightNmTHz / device.bands()[i].centreTHz;
        p.peakLevelDb = t.levelDb;
        p.gridTHz = gridTHzNear(t.centreTHz);
        // The two offsets have opposite signs: a centre at 193.11 THz is +10 GHz from 193.1 but
        // lies at a shorter wavelength, so offsetPm is negative.
        p.offsetGHz = (t.centreTHz - p.gridTHz) * 1e3;
        p.offsetPm = (t.centreNm - kLightNmTHz / p.gridTHz) * 1e3;
        // A channel's own stretch: half way to its neighbours on either side, or 3 nm alone.
        double lo = t.centreNm - 3.0, hi = t.centreNm + 3.0;
        // Channels at 1550.0 and 1550.8 nm around one at 1550.4 nm bound its walk to
        // 1550.2..1550.6; a channel at the same centre, itself included, moves neither bound.
        for (const ChannelTruth &other : channels) {
            const double mid = 0.5 * (other.centreNm + t.centreNm);
            if (other.centreNm < t.centreNm)
                lo = std::max(lo, mid);
            else if (other.centreNm > t.centreNm)
                hi = std::min(hi, mid);
        }
        // Each level is relative to the channel's level: below a band's top, or below the base
        // beside a notch.
        for (double level : kTruthWidthLevelsDb) {
            WidthTruth w;
            w.levelDb = level;
            const double at = t.levelDb + level;
            // Both sides must be reached; if the left walk fails, && skips the right one and
            // rightNm stays 0.
            w.reached = crossing(device, p.peakNm, -kWalkStepNm, lo, at, !notch, w.leftNm) &&
                        crossing(device, p.peakNm, kWalkStepNm, hi, at, !notch, w.rightNm);
            p.widths.push_back(w);
        }
        if (notch) {
            // A notch's loss is taken at its base; its depth is the base minus the deepest point.
            p.insertionLossDb = -t.levelDb;
            p.notchDepthDb = t.levelDb - t.extremeDb;
        } else {
            // A band's loss is the worst transmission in its own window, and its ripple is the
            // spread of that window.
            const Extremes own = windowExtremes(device, p.gridTHz);
            p.insertionLossDb = -own.min;
            p.rippleDb = own.max - own.min;
            if (device.kind() == DeviceModel::Kind::Demux) {
                p.hasIsolation = true;
                const double step = kTruthGridSpacingGHz * 1e-3;
                double adjacent = -1e9, farther = -1e9;
                // k = 1 covers the two neighbouring grid channels (adjacent); k = 2..4 on both
                // sides go to farther. Each keeps the strongest leak among its windows.
                for (int k = 1; k <= 4; ++k)
                    for (int sign : {-1, 1}) {
                        const double leak = windowExtremes(device, p.gridTHz + sign * k * step).max;
                        (k == 1 ? adjacent : farther) = std::max(k == 1 ? adjacent : farther, leak);
                    }
                // Positive isolation means the strongest leak lies below the worst point of the
                // channel's own passband.
                p.adjacentIsolationDb = own.min - adjacent;
                p.nonAdjacentIsolationDb = own.min - farther;
            }
        }
        out.push_back(p);
    }
    return out;
}

std::string productionTruthJson(const DeviceModel &device) {
    const auto truth = productionTruth(device);
    // The text begins with a comma so it can be appended directly after the channels array.
    std::string s =
        ",\n  \"grid\": {\"anchorTHz\": 193.1, \"spacingGHz\": " + number(kTruthGridSpacingGHz, 1) +
        ", \"windowHalfWidthGHz\": " + number(kTruthWindowHalfGHz, 3) + "}";
    s += ",\n  \"production\": [";
    for (size_t i = 0; i < truth.size(); ++i) {
        const ProductionChannelTruth &p = truth[i];
        s += (i ? ",\n" : "\n");
        s += "    {\"channel\": " + std::to_string(i + 1) + ", \"peakNm\": " + number(p.peakNm, 6) +
             ", \"peakLevelDb\": " + number(p.peakLevelDb, 4) +
             ", \"insertionLossDb\": " + number(p.insertionLossDb, 4) +
             ", \"gridTHz\": " + number(p.gridTHz, 4) +
             ", \"offsetGHz\": " + number(p.offsetGHz, 4) +
             ", \"offsetPm\": " + number(p.offsetPm, 4);
        // Every kind but a notch reports ripple, including a device that is neither a notch nor a
        // demux.
        if (device.kind() == DeviceModel::Kind::Notch)
            s += ", \"notchDepthDb\": " + number(p.notchDepthDb, 4);
        else
            s += ", \"rippleDb\": " + number(p.rippleDb, 4);
        if (p.hasIsolation)
            s += ", \"adjacentIsolationDb\": " + number(p.adjacentIsolationDb, 4) +
                 ", \"nonAdjacentIsolationDb\": " + number(p.nonAdjacentIsolationDb, 4);
        s += "}";
    }
    // With no channels the array closes as "[]" on the same line.
    s += truth.empty() ? "]" : "\n  ]";
    // Widths not reached inside the channel's stretch are left out.
    s += ",\n  \"widths\": [";
    // Unreached widths are skipped, so the loop indexes cannot tell whether a separator is needed;
    // first tracks whether anything has been written yet.
    bool first = true;
    for (size_t i = 0; i < truth.size(); ++i)
        for (const WidthTruth &w : truth[i].widths) {
            if (!w.reached)
                continue;
            s += (first ? "\n" : ",\n");
            first = false;
            s += "    {\"channel\": " + std::to_string(i + 1) +
                 ", \"levelDb\": " + number(w.levelDb, 2) + ", \"leftNm\": " + number(w.leftNm, 6) +
                 ", \"rightNm\": " + number(w.rightNm, 6) +
                 ", \"widthNm\": " + number(w.rightNm - w.leftNm, 6) + "}";
        }
    s += first ? "]" : "\n  ]";
    return s;
}

} // namespace kmrsim
