// Capacities of the data set and the physical constants of the conversions.
#pragma once

namespace lumavo {

constexpr int kSampleCapacity = 20480;  // samples per channel array
constexpr int kMaxFringes = 600;        // peaks, valleys and fringe centres
constexpr int kMaxSegments = 300;       // clock threshold segments
constexpr int kMaxDetectorBlock = 5000; // samples used from one detector block

// The speed of light as the module's firmware and calibration use it, in single
// precision: 299792458 m/s as a float (divided by nm gives GHz) and 299792458000 as a
// float (divided by GHz gives pm, by MHz gives nm).
constexpr float kLightNmGhz = 299792448.0f;
constexpr float kLightPmGhz = 299792433152.0f;

// Data channel codes of the block requests.
constexpr int kDataSign = 0;
constexpr int kDataRef = 1;
constexpr int kDataClock = 2;
constexpr int kDataTias = 3;

} // namespace lumavo
