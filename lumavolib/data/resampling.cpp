// Resampling of a sample array onto the even output wavelength grid, through the fringe
// centres that tie sample positions to wavelengths.
#include "base/scan_settings.h"
#include "data/ruvize_data.h"

#include <algorithm>

namespace lumavo {

namespace {

constexpr int kDefaultDataLength = 10001;

} // namespace

void RUVize_Data::ResampleChannel(const float *samples, float *output) {
    std::lock_guard<std::mutex> hold(lock_);
    ResampleChannelLocked(samples, output);
}

void RUVize_Data::ResampleChannelLocked(const float *samples, float *output) {
    // Without two accepted fringes there is nothing to interpolate between.
    const int valid = ValidPeaks;
    if (ClockValid == 0 || valid < 2)
        return;

    int length = settings_->DataLength;
    if (length == 0) {
        length = kDefaultDataLength;
        settings_->DataLength = length;
    }
    const int64_t startPm = static_cast<int64_t>(settings_->StartWL) * 1000;
    const int64_t stopPm = static_cast<int64_t>(settings_->StopWL) * 1000;
    // One point has no step (and must not divide by zero).
    OutStep = length > 1 ? static_cast<double>(static_cast<float>(stopPm - startPm) /
                                               static_cast<float>(length - 1))
                         : 0.0;
    if (length < 1) {
        OutCount = 0;
        return;
    }
    const int points = std::min(length, kSampleCapacity);
    const int end = std::clamp<int>(LastEnd, 0, kSampleCapacity);
    const double stop = static_cast<double>(stopPm);

    double lambda = static_cast<double>(startPm);
    double previous = lambda;
    int cursor = 1;  // sample search, moves forward with the grid
    int bracket = 0; // first fringe at or beyond lambda, moves forward likewise
    int j = 0;
    do {
        if (lambda < previous)
            bracket = 0; // a falling grid cannot reuse the forward search
        previous = lambda;
        while (bracket < valid - 1 && PeakWavelength[bracket] < lambda)
            ++bracket;
        const int i = bracket == 0 ? 1 : bracket;

        const float span = PeakWavelength[i] - PeakWavelength[i - 1];
        double pos = span != 0.0f ? (PeakPosition[i] - PeakPosition[i - 1]) *
                                            (lambda - PeakWavelength[i - 1]) / span +
                                        PeakPosition[i - 1]
                                  : PeakPosition[i - 1];
        if (pos < 0.0)
            pos = 0.0;
        if (pos > end - 1)
            pos = end - 1;

        for (int k = cursor; k < end; ++k) {
            if (k >= pos) {
                output[j] = static_cast<float>((pos - (k - 1)) * (samples[k] - samples[k - 1]) +
                                               samples[k - 1]);
                cursor = k;
                break;
            }
        }
        SpectrumAxis[j] = static_cast<float>(lambda);
        ++j;
        if (lambda > stop)
            break;
        lambda += OutStep;
    } while (j < points);
    OutCount = j;
}

} // namespace lumavo
