// The ITU-T G.694.1 frequency grid: channels n * spacing from 193.1 THz, and the passband
// window a channel is held to.
#pragma once

#include <cmath>

namespace station::production {

inline constexpr double kLightNmTHz = 299792.458; // c in nm * THz
inline constexpr double kGridAnchorTHz = 193.1;

struct GridChannel {
    long index = 0; // n: anchor + n * spacing
    double frequencyTHz = 0.0;
    double wavelengthNm = 0.0;
};

inline GridChannel GridChannelAt(long index, double spacingGHz) {
    GridChannel g;
    g.index = index;
    g.frequencyTHz = kGridAnchorTHz + static_cast<double>(index) * spacingGHz * 1e-3;
    g.wavelengthNm = kLightNmTHz / g.frequencyTHz;
    return g;
}

inline GridChannel NearestGridChannel(double frequencyTHz, double spacingGHz) {
    return GridChannelAt(std::lround((frequencyTHz - kGridAnchorTHz) * 1e3 / spacingGHz),
                         spacingGHz);
}

} // namespace station::production
