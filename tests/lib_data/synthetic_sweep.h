// A swept laser seen by the module, built from physics rather than from the library's
// formulas: a sweep that is not quite linear in wavelength, a frequency clock whose fringe
// peaks sit at known optical frequencies, and detector signals of known spectra.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace datatest {

constexpr double kLightGhzNm = 299792458.0; // c in GHz·nm
constexpr double kPi = 3.14159265358979323846;

struct Sweep {
    int samples = 10000;
    double startNm = 1520.0; // nominal, as the scan was asked for
    double stopNm = 1570.0;
    double bowPm = 30.0;  // deviation from linear, largest mid-sweep
    double shiftPm = 0.0; // where the sweep really starts, relative to the nominal start

    double WavelengthNm(double i) const {
        const double u = i / (samples - 1);
        return startNm + shiftPm * 1e-3 + (stopNm - startNm) * u + bowPm * 1e-3 * std::sin(kPi * u);
    }
    // Sample position at which the sweep passes nm (the sweep rises monotonically).
    double PositionOf(double nm) const {
        double lo = -samples, hi = 2.0 * samples;
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (lo + hi);
            (WavelengthNm(mid) < nm ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    // Wavelength at a fractional sample position.
    double At(double position) const { return WavelengthNm(position); }
};

// Clock fringe peaks at the given optical frequencies (GHz, ascending); between two
// peaks the phase runs linearly in frequency.
struct Clock {
    std::vector<double> peaksGhz;
    double low = 1000.0;
    double high = 15000.0;

    double Level(double nm) const {
        const double f = kLightGhzNm / nm;
        const auto &p = peaksGhz;
        size_t m = static_cast<size_t>(std::upper_bound(p.begin(), p.end(), f) - p.begin());
        m = std::clamp<size_t>(m, 1, p.size() - 1);
        const double phase = (f - p[m - 1]) / (p[m] - p[m - 1]);
        return low + (high - low) * 0.5 * (1.0 + std::cos(2.0 * kPi * phase));
    }
};

// Lines every spacing GHz from below to above the sweep, each minus offset.
inline std::vector<double> GridLines(double firstGhz, double spacingGhz, double lastGhz,
                                     double offsetGhz = 0.0) {
    std::vector<double> lines;
    for (double f = firstGhz; f <= lastGhz + 1e-9; f += spacingGhz)
        lines.push_back(f - offsetGhz);
    return lines;
}

template <class Level> std::vector<uint16_t> Render(const Sweep &sweep, Level level) {
    std::vector<uint16_t> samples(static_cast<size_t>(sweep.samples));
    for (int i = 0; i < sweep.samples; ++i) {
        const double v = std::round(level(sweep.WavelengthNm(i)));
        samples[static_cast<size_t>(i)] = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
    }
    return samples;
}

} // namespace datatest
