// Finds a flat-top pass band's -3 dB edges and top level in a sampled spectrum, by plain
// linear interpolation between neighbouring points, independently of the library.
#pragma once

#include "band_truth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace accuracy {

using kmrtest::BandTruth;
using kmrtest::ReadBandTruth;

struct MeasuredBand {
    bool found = false;
    double leftNm = NAN;
    double rightNm = NAN;
    double levelDb = NAN;
};

// Where the spectrum first drops below `level` going from index `from` in direction `step`
// (+1 or -1) without leaving [lo, hi], interpolated between the last point at or above it
// and the first below; NAN when it never drops.
inline double Crossing(const std::vector<double> &nm, const std::vector<double> &db,
                       std::ptrdiff_t from, int step, std::ptrdiff_t lo, std::ptrdiff_t hi,
                       double level) {
    for (std::ptrdiff_t i = from; i + step >= lo && i + step <= hi; i += step) {
        const std::ptrdiff_t next = i + step;
        if (db[i] >= level && db[next] < level)
            return nm[i] + (level - db[i]) * (nm[next] - nm[i]) / (db[next] - db[i]);
    }
    return NAN;
}

// The band inside [loNm, hiNm] (nm ascending): its top is the mean over the middle 30 % of
// the band (the shape is flat there within a few thousandths of a dB, and the mean keeps
// noise from lifting the top as a maximum would); the edges lie 3 dB below that top.
inline MeasuredBand MeasurePassBand(const std::vector<double> &nm, const std::vector<double> &db,
                                    double loNm, double hiNm) {
    MeasuredBand out;
    const std::ptrdiff_t lo = std::lower_bound(nm.begin(), nm.end(), loNm) - nm.begin();
    const std::ptrdiff_t hi = (std::upper_bound(nm.begin(), nm.end(), hiNm) - nm.begin()) - 1;
    if (hi - lo < 3)
        return out;
    const std::ptrdiff_t peak = std::max_element(db.begin() + lo, db.begin() + hi + 1) - db.begin();

    double top = db[peak];
    for (int pass = 0; pass < 2; ++pass) {
        out.leftNm = Crossing(nm, db, peak, -1, lo, hi, top - 3.0);
        out.rightNm = Crossing(nm, db, peak, +1, lo, hi, top - 3.0);
        if (std::isnan(out.leftNm) || std::isnan(out.rightNm))
            return MeasuredBand{};
        const double width = out.rightNm - out.leftNm;
        const double from = out.leftNm + 0.35 * width, to = out.rightNm - 0.35 * width;
        double sum = 0.0;
        int count = 0;
        for (std::ptrdiff_t i = lo; i <= hi; ++i) {
            if (nm[i] >= from && nm[i] <= to) {
                sum += db[i];
                ++count;
            }
        }
        if (count == 0)
            return MeasuredBand{};
        top = sum / count;
    }
    out.leftNm = Crossing(nm, db, peak, -1, lo, hi, top - 3.0);
    out.rightNm = Crossing(nm, db, peak, +1, lo, hi, top - 3.0);
    out.levelDb = top;
    out.found = !std::isnan(out.leftNm) && !std::isnan(out.rightNm);
    return out;
}

// Each band's search window: halfway to its neighbours (the isolation between bands is far
// more than 3 dB), and half a grid spacing beyond the outer ones.
inline std::vector<std::pair<double, double>> BandWindows(const std::vector<BandTruth> &bands) {
    std::vector<double> centres;
    for (const BandTruth &b : bands)
        centres.push_back(b.centreNm);
    std::vector<std::pair<double, double>> windows;
    for (const BandTruth &b : bands) {
        double below = b.centreNm - 0.4, above = b.centreNm + 0.4;
        for (double c : centres) {
            if (c < b.centreNm)
                below = std::max(below, 0.5 * (b.centreNm + c));
            if (c > b.centreNm)
                above = std::min(above, 0.5 * (b.centreNm + c));
        }
        windows.emplace_back(below, above);
    }
    return windows;
}

} // namespace accuracy
