// The nominal wavelength axis: a sweep assumed linear in wavelength over its samples.
#include "data/ruvize_data.h"

#include <algorithm>

namespace lumavo {

void RUVize_Data::BuildSampleAxis(int count, float startWL, float stopWL) {
    std::lock_guard<std::mutex> hold(lock_);
    // One sample has no step; a count past the arrays is kept for the step (so the
    // stored samples keep their true wavelengths) but written only as far as they go.
    SampleStep = count > 1 ? (stopWL - startWL) / static_cast<float>(count - 1) : 0.0f;
    const int n = std::clamp(count, 0, kSampleCapacity);
    for (int i = 0; i < n; ++i)
        SampleAxis[i] = (static_cast<float>(i) * SampleStep + startWL) * 1000.0f;
}

} // namespace lumavo
