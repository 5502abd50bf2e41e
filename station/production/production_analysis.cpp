/*
 * Finds the channels in a dB-against-nm spectrum and measures each one. AnalyseProduction checks
 * the request and the samples, then picks a reference level: the highest level in transmission, or
 * the base from BaseLevel in reflection. ChannelRuns finds the runs of samples beyond that
 * reference minus the threshold. Stretches gives each run its share of the spectrum and its
 * extreme sample, and Figures measures each stretch with Crossing and LevelsIn. Every helper
 * relies on what Check accepted: equal lengths, finite values, and positive, strictly ascending
 * wavelengths.
 */
#include "production_analysis.h"

#include "itu_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace station::production {

namespace {

// NaN marks a figure that could not be measured; the code tests for it with std::isfinite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Runs of channel samples closer than this are one channel: noise around the threshold must
// not split a band in two.
constexpr size_t kMergeGapSamples = 3;
// The notch's base is the median of the samples within this of the highest level.
constexpr double kBaseBandDb = 1.0;

// First and last sample index of a run, both inclusive; short gaps merged into the run count as
// part of it.
struct Run {
    size_t first = 0, last = 0;
};

// The stretch of samples a channel owns, and its extreme point.
struct Stretch {
    // lo and hi are inclusive bounds that Crossing never walks past, so a channel's edges never
    // come from its neighbour's samples.
    size_t lo = 0, hi = 0, extreme = 0;
};

ProductionRefusal Check(const ProductionRequest &r, std::span<const double> nm,
                        std::span<const double> db) {
    if (nm.size() != db.size())
        return ProductionRefusal::SizeMismatch;
    if (nm.size() < kMinProductionPoints)
        return ProductionRefusal::TooFewPoints;
    for (size_t i = 0; i < nm.size(); ++i) {
        if (!std::isfinite(nm[i]) || !std::isfinite(db[i]))
            return ProductionRefusal::NotFinite;
        if (nm[i] <= 0.0 || (i > 0 && nm[i] <= nm[i - 1]))
            return ProductionRefusal::NotAscending;
    }
    // The spacing is compared exactly; any value other than 50.0 or 100.0 is refused.
    if (r.gridSpacingGHz != 50.0 && r.gridSpacingGHz != 100.0)
        return ProductionRefusal::BadGrid;
    // The negated test also refuses NaN. Keeping the half width below half the spacing, for
    // example under 50 GHz at 100 GHz spacing, keeps neighbouring windows from overlapping. A half
    // width of 0 passes and means an eighth of the spacing.
    if (!(r.passbandHalfWidthGHz >= 0.0) || r.passbandHalfWidthGHz >= r.gridSpacingGHz * 0.5)
        return ProductionRefusal::BadGrid;
    if (!(r.channelThresholdDb > 0.0) || !(r.peakWindowDb > 0.0))
        return ProductionRefusal::BadLevels;
    for (double level : r.bandwidthLevelsDb)
        if (!(level < 0.0) || !std::isfinite(level))
            return ProductionRefusal::BadLevels;
    return ProductionRefusal::None;
}

// The base is the median of the samples within 1 dB of the top, so a flat shoulder rather than a
// single spike sets it. near is never empty, because the top itself qualifies. Example: {-2.0,
// -2.4, -2.9} gives index 1, which is -2.4; an even count takes the upper middle.
double BaseLevel(std::span<const double> db) {
    const double top = *std::max_element(db.begin(), db.end());
    std::vector<double> near;
    for (double v : db)
        if (v >= top - kBaseBandDb)
            near.push_back(v);
    auto mid = near.begin() + static_cast<std::ptrdiff_t>(near.size() / 2);
    std::nth_element(near.begin(), mid, near.end());
    return *mid;
}

// Runs of samples inside a channel: above `level` (pass bands) or below it (notches).
std::vector<Run> ChannelRuns(std::span<const double> db, double level, bool above) {
    std::vector<Run> runs;
    for (size_t i = 0; i < db.size(); ++i) {
        // The test is strict in both modes: a sample exactly at the level counts toward a notch
        // run but not toward a pass-band run.
        if ((db[i] > level) != above)
            continue;
        // Example: a run at 10..20 followed by a sample at 23 gives 23-20=3, so the run grows to
        // 10..23; a sample at 24 would start a new run.
        if (!runs.empty() && i - runs.back().last <= kMergeGapSamples)
            runs.back().last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

std::vector<Stretch> Stretches(std::span<const double> db, const std::vector<Run> &runs,
                               bool above) {
    std::vector<Stretch> out(runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        Stretch &s = out[k];
        // Neighbouring stretches meet at the midpoint between their runs; the first stretch starts
        // at 0 and the last ends at the final sample. Example: runs 10..20 and 40..50 give a first
        // hi of 30 and a second lo of 30.
        s.lo = k == 0 ? 0 : (runs[k - 1].last + runs[k].first) / 2;
        s.hi = k + 1 == runs.size() ? db.size() - 1 : (runs[k].last + runs[k + 1].first) / 2;
        const auto b = db.begin() + static_cast<std::ptrdiff_t>(runs[k].first);
        const auto e = db.begin() + static_cast<std::ptrdiff_t>(runs[k].last) + 1;
        // The extreme is searched only inside the run; on a tie the first sample wins.
        s.extreme = static_cast<size_t>((above ? std::max_element(b, e) : std::min_element(b, e)) -
                                        db.begin());
    }
    return out;
}

// Walks from the extreme towards `step` while the samples stay on the channel's side of
// `level`; the crossing is interpolated linearly between the last sample inside and the
// first outside. NaN when the stretch ends first.
double Crossing(std::span<const double> nm, std::span<const double> db, const Stretch &s, int step,
                double level, bool above) {
    size_t i = s.extreme;
    auto inside = [&](size_t j) { return above ? db[j] > level : db[j] < level; };
    if (!inside(i))
        return kNaN; // a level deeper than the channel itself
    while (true) {
        if ((step < 0 && i <= s.lo) || (step > 0 && i >= s.hi))
            return kNaN;
        const size_t next = step < 0 ? i - 1 : i + 1;
        if (!inside(next)) {
            // i is inside and next is outside, so the denominator is never zero. Example: -2 dB at
            // 1550.00 nm and -4 dB at 1550.01 nm, crossing -3 dB: t=0.5, which gives 1550.005 nm.
            const double t = (level - db[i]) / (db[next] - db[i]);
            return nm[i] + t * (nm[next] - nm[i]);
        }
        i = next;
    }
}

struct Edges {
    double left = kNaN, right = kNaN;
};

Edges EdgesAt(std::span<const double> nm, std::span<const double> db, const Stretch &s,
              double level, bool above) {
    return {Crossing(nm, db, s, -1, level, above), Crossing(nm, db, s, +1, level, above)};
}

struct WindowLevels {
    bool any = false;
    double min = kNaN, max = kNaN;
};

// The lowest and highest sample inside [fromNm, toNm].
WindowLevels LevelsIn(std::span<const double> nm, std::span<const double> db, double fromNm,
                      double toNm) {
    WindowLevels w;
    // The binary searches depend on ascending wavelengths, and the window includes both ends. any
    // stays false when no sample falls inside the window.
    const auto b = std::lower_bound(nm.begin(), nm.end(), fromNm);
    const auto e = std::upper_bound(nm.begin(), nm.end(), toNm);
    for (auto it = b; it < e; ++it) {
        const double v = db[static_cast<size_t>(it - nm.begin())];
        if (!w.any) {
            w.any = true;
            w.min = w.max = v;
        } else {
            w.min = std::min(w.min, v);
            w.max = std::max(w.max, v);
        }
    }
    return w;
}

struct NmWindow {
    double from = 0.0, to = 0.0;
};

// A higher frequency is a shorter wavelength, so from uses +halfWidth. Example: 193.1 THz with
// 12.5 GHz gives about 1552.42 to 1552.62 nm.
NmWindow WindowOf(const GridChannel &g, double halfWidthGHz) {
    return {kLightNmTHz / (g.frequencyTHz + halfWidthGHz * 1e-3),
            kLightNmTHz / (g.frequencyTHz - halfWidthGHz * 1e-3)};
}

// Own worst level minus the best level inside the neighbouring grid channels' windows that
// lie wholly inside the spectrum: adjacent (n +- 1) and non-adjacent (the rest).
void Isolation(std::span<const double> nm, std::span<const double> db, const GridChannel &own,
               double ownMin, double spacingGHz, double halfWidthGHz, ChannelFigures &c) {
    // k steps outward one grid channel at a time on both sides; a window that is only partly
    // inside the spectrum is skipped. Example: own minimum -1.5 dB and best adjacent level -31.5
    // dB give 30 dB isolation.
    double adjacent = -std::numeric_limits<double>::infinity();
    double farther = adjacent;
    bool anyAdjacent = false, anyFarther = false;
    for (long k = 1;; ++k) {
        bool inRange = false;
        for (long sign : {-1L, 1L}) {
            const NmWindow w =
                WindowOf(GridChannelAt(own.index + sign * k, spacingGHz), halfWidthGHz);
            if (w.from < nm.front() || w.to > nm.back())
                continue;
            inRange = true;
            const WindowLevels levels = LevelsIn(nm, db, w.from, w.to);
            if (!levels.any)
                continue;
            if (k == 1) {
                adjacent = std::max(adjacent, levels.max);
                anyAdjacent = true;
            } else {
                farther = std::max(farther, levels.max);
                anyFarther = true;
            }
        }
        // Windows further out lie further outside; once both sides are out, stop.
        if (!inRange && k > 1)
            break;
    }
    c.adjacentIsolationDb = anyAdjacent ? ownMin - adjacent : kNaN;
    c.nonAdjacentIsolationDb = anyFarther ? ownMin - farther : kNaN;
}

ChannelFigures Figures(const ProductionRequest &r, std::span<const double> nm,
                       std::span<const double> db, const Stretch &s, double base) {
    const bool pass = r.kind == SpectrumKind::Transmission;
    ChannelFigures c;
    const double extreme = db[s.extreme];
    // Transmission levels are measured from the peak, reflection levels from the base. For
    // example, the reflection -3 dB edges lie 3 dB below the base on the notch's walls.
    const double ref = pass ? extreme : base;

    const Edges e3 = EdgesAt(nm, db, s, ref - 3.0, pass);
    c.leftNm = e3.left;
    c.rightNm = e3.right;
    // If either edge is missing, centreNm is NaN, and so are centreTHz and both offsets.
    c.centreNm = 0.5 * (e3.left + e3.right);
    c.centreTHz = kLightNmTHz / c.centreNm;

    const Edges top =
        EdgesAt(nm, db, s, pass ? extreme - r.peakWindowDb : extreme + r.peakWindowDb, pass);
    // Falls back to the extreme sample's wavelength when either crossing is missing.
    c.peakNm = std::isfinite(top.left) && std::isfinite(top.right) ? 0.5 * (top.left + top.right)
                                                                   : nm[s.extreme];

    for (double level : r.bandwidthLevelsDb) {
        // level is negative, so with a peak at -1.2 dB a -0.5 level is crossed at -1.7 dB. In
        // reflection, -20 means 20 dB below the base.
        const Edges e = EdgesAt(nm, db, s, ref + level, pass);
        LevelWidth w;
        w.levelDb = level;
        w.found = std::isfinite(e.left) && std::isfinite(e.right);
        w.leftNm = w.found ? e.left : kNaN;
        w.rightNm = w.found ? e.right : kNaN;
        w.widthNm = w.found ? e.right - e.left : kNaN;
        c.widths.push_back(w);
    }

    const double spacing = r.gridSpacingGHz;
    // The default half width is 100/8 = 12.5 GHz, or 6.25 GHz at 50 GHz spacing.
    const double halfWidth = r.passbandHalfWidthGHz > 0.0 ? r.passbandHalfWidthGHz : spacing / 8.0;
    const double gridFromNm = std::isfinite(c.centreNm) ? c.centreNm : c.peakNm;
    // Example: centre 1552.60 nm is about 193.0905 THz; at 100 GHz spacing lround(-0.095) gives
    // n=0 at 193.1 THz, an offset of about -9.5 GHz and +76 pm.
    const GridChannel g = NearestGridChannel(kLightNmTHz / gridFromNm, spacing);
    c.gridIndex = g.index;
    c.gridTHz = g.frequencyTHz;
    c.offsetGHz = (c.centreTHz - g.frequencyTHz) * 1e3;
    c.offsetPm = (c.centreNm - g.wavelengthNm) * 1e3;

    c.adjacentIsolationDb = c.nonAdjacentIsolationDb = kNaN;
    if (pass) {
        c.peakLevelDb = extreme;
        const NmWindow w = WindowOf(g, halfWidth);
        const WindowLevels own = LevelsIn(nm, db, w.from, w.to);
        // Loss and ripple are given only when the whole window lies inside the spectrum and holds
        // at least one sample. Example: levels from -1.2 to -1.9 give a loss of 1.9 and a ripple
        // of 0.7.
        const bool whole = own.any && w.from >= nm.front() && w.to <= nm.back();
        c.insertionLossDb = whole ? -own.min : kNaN;
        c.rippleDb = whole ? own.max - own.min : kNaN;
        c.notchDepthDb = kNaN;
        if (r.demuxPort && whole)
            Isolation(nm, db, g, own.min, spacing, halfWidth, c);
    } else {
        c.peakLevelDb = base;
        c.insertionLossDb = -base;
        c.rippleDb = kNaN;
        // Example: base -0.8 dB and bottom -35.8 dB give a notch depth of 35 dB.
        c.notchDepthDb = base - extreme;
    }
    return c;
}

} // namespace

ProductionResult AnalyseProduction(const ProductionRequest &request, std::span<const double> nm,
                                   std::span<const double> db) {
    ProductionResult result;
    result.refusal = Check(request, nm, db);
    if (result.refusal != ProductionRefusal::None)
        return result;

    const bool pass = request.kind == SpectrumKind::Transmission;
    const double top = *std::max_element(db.begin(), db.end());
    // Example: with a top of -1.0 dB and a threshold of 10, transmission channels are the runs
    // above -11 dB.
    const double base = pass ? top : BaseLevel(db);
    const auto runs = pass ? ChannelRuns(db, top - request.channelThresholdDb, true)
                           : ChannelRuns(db, base - request.channelThresholdDb, false);
    if (runs.empty()) {
        result.refusal = ProductionRefusal::NoChannel;
        return result;
    }
    if (request.demuxPort && runs.size() != 1) {
        result.refusal = ProductionRefusal::NotOneChannel;
        return result;
    }
    // Runs are found in index order, so the channels come out in ascending wavelength.
    for (const Stretch &s : Stretches(db, runs, pass))
        result.channels.push_back(Figures(request, nm, db, s, base));
    return result;
}

const char *RefusalText(ProductionRefusal refusal) {
    switch (refusal) {
    case ProductionRefusal::None:
        return "analysed";
    case ProductionRefusal::SizeMismatch:
        return "wavelengths and levels differ in count";
    case ProductionRefusal::TooFewPoints:
        return "too few points to analyse";
    case ProductionRefusal::NotAscending:
        return "wavelengths are not positive and strictly ascending";
    case ProductionRefusal::NotFinite:
        return "a wavelength or level is not a finite number";
    case ProductionRefusal::BadGrid:
        return "the grid spacing must be 50 or 100 GHz and the passband window inside it";
    case ProductionRefusal::BadLevels:
        return "bandwidth levels must be below 0 dB, threshold and peak window above 0 dB";
    case ProductionRefusal::NoChannel:
        return "no channel found";
    case ProductionRefusal::NotOneChannel:
        return "a demultiplexer port must show exactly one pass band";
    }
    // Reached only for a value outside the enumerators.
    return "unknown refusal";
}

} // namespace station::production
