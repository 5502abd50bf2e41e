// The spectrum the fake library delivers for its n-th scan (n from 1): one pass band over
// 1540..1560 nm whose centre, width and top move with n, so each measurement of a run has
// its own channel row.
#pragma once

#include <algorithm>

namespace kmrtest {

inline constexpr int kFakeSpectrumPoints = 2001;

inline float fakeWavelengthNm(int i) {
    return 1540.0f + 0.01f * float(i);
}

// A parabola in dB: its edges lie 3 dB below the top at centre +- width / 2.
inline float fakeLevelDbm(int scan, int i) {
    const float centre = 1550.0f + 0.25f * float(scan);
    const float halfWidth = 0.2f + 0.01f * float(scan);
    const float top = -1.0f - 0.1f * float(scan);
    const float x = (fakeWavelengthNm(i) - centre) / halfWidth;
    return std::max(top - 3.0f * x * x, top - 30.0f);
}

} // namespace kmrtest
