// Where a single fringe crosses a level on its rising and falling flanks.
#pragma once

namespace lumavo {

// On the run r[0..m-1], from its highest sample outward: the fractional index where the
// run passes level v going left and going right, by linear interpolation between the two
// samples that bracket it. A flank that never reaches v gives 0 (so does a crossing at
// index 0 exactly); callers accept a fringe only when both are above 0.
inline void FindHalfCrossings(const float *r, int m, float v, float &left, float &right) {
    left = 0.0f;
    right = 0.0f;
    if (m <= 0)
        return;
    float best = -100.0f;
    int top = 0;
    for (int t = 0; t < m; ++t) {
        if (r[t] > best) {
            best = r[t];
            top = t;
        }
    }
    for (int j = top; j > 0; --j) {
        if (r[j] >= v && v >= r[j - 1]) {
            const float rise = r[j - 1] - r[j];
            // A flat step exactly at the level: the crossing is the step itself.
            left = rise != 0.0f ? static_cast<float>(j) - (v - r[j]) / rise : static_cast<float>(j);
            break;
        }
    }
    for (int j = top; j < m - 1; ++j) {
        if (r[j] >= v && v >= r[j + 1]) {
            const float fall = r[j + 1] - r[j];
            right =
                fall != 0.0f ? static_cast<float>(j) + (v - r[j]) / fall : static_cast<float>(j);
            break;
        }
    }
}

} // namespace lumavo
