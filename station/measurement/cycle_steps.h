// The measurement cycle's data steps, free of devices: unit conversion, the align-mode
// tail, background removal and the poll limit of a scan.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace station {

// -1 (true) for the laser's fixed-step sweep setting 1, 0 otherwise.
inline int stepModeFor(std::int32_t sweepSettingCode) {
    return sweepSettingCode == 1 ? -1 : 0;
}

// The library delivers picometres; the arrays hold nanometres.
void picometresToNanometres(std::span<float> wavelengths);

// The last 11 points become the level 10 points before the end plus noise of at most
// +-0.05 dB, the point at the end first. uniform() gives a number in [0, 1). Spectra with
// fewer than 11 points are left as they are.
void replaceAlignTail(std::span<float> power, const std::function<double()> &uniform);

// power[i] -= background[i]: the device's insertion loss in dB. Refused (false, power
// untouched) when the background has fewer points than the spectrum.
bool removeBackground(std::span<float> power, std::span<const float> background);

// How long a scan may take before its poll gives up: the sweep time of every averaged pass
// plus a margin for the module's turn-around and the transfer.
double scanPollLimitMs(std::int32_t startNm, std::int32_t stopNm, std::int32_t speedNmPerS,
                       std::int32_t averageCount);

// The sweep time of every averaged pass at the requested speed, in ms.
double expectedSweepMs(std::int32_t startNm, std::int32_t stopNm, std::int32_t speedNmPerS,
                       std::int32_t averageCount);

} // namespace station
