// The truth of the production figures of a device: peak, insertion loss and ripple in its
// grid channel's passband window, offset from the grid, widths at several levels, isolation
// into the neighbouring grid channels (demux) and notch depth. Worked out on the analytic
// shape (roots by bisection, window extremes on a dense grid), never from sampled data.
#pragma once

#include <string>
#include <vector>

namespace kmrsim {

class DeviceModel;

inline constexpr double kTruthGridSpacingGHz = 100.0;
inline constexpr double kTruthWindowHalfGHz = 12.5; // an eighth of the spacing
inline const std::vector<double> kTruthWidthLevelsDb = {-0.5, -1.0, -3.0, -10.0, -20.0, -30.0};

struct WidthTruth {
    double levelDb = 0.0;
    bool reached = false;
    double leftNm = 0.0, rightNm = 0.0;
};

struct ProductionChannelTruth {
    double peakNm = 0.0;
    double peakLevelDb = 0.0; // top of a band; the base beside a notch
    double insertionLossDb = 0.0;
    double rippleDb = 0.0; // bands only
    double gridTHz = 0.0;
    double offsetGHz = 0.0, offsetPm = 0.0;
    double notchDepthDb = 0.0; // notch only
    bool hasIsolation = false; // demux only
    double adjacentIsolationDb = 0.0, nonAdjacentIsolationDb = 0.0;
    std::vector<WidthTruth> widths;
};

std::vector<ProductionChannelTruth> productionTruth(const DeviceModel &device);

// ",\n  \"grid\": ..., \"production\": [...], \"widths\": [...]" to follow the channels
// array: flat objects, so that readers of the channels array see no nesting.
std::string productionTruthJson(const DeviceModel &device);

} // namespace kmrsim
