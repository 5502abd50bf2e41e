// One detector's spectrum: resampled, in dBm, relative to the laser's own power when the
// reference is usable, and corrected for the detectors' spectral response.
#include "base/model_profile.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"

#include <algorithm>
#include <cmath>

namespace lumavo {

void RUVize_Data::BuildSpectrum(int channel) {
    std::lock_guard<std::mutex> hold(lock_);
    BuildSpectrumLocked(channel);
}

void RUVize_Data::BuildSpectrumLocked(int channel) {
    if (ClockValid == 0)
        return;
    float *spectrum;
    const int16_t *curve;
    switch (channel) {
    case kDataRef:
        RefUsed = 1;
        ResampleChannelLocked(RefSamples, RefSpectrum);
        ConvertToPowerLocked(RefSpectrum, OutCount, kDataRef);
        return;
    case kDataSign:
        ResampleChannelLocked(SignSamples, SignSpectrum);
        ConvertToPowerLocked(SignSpectrum, OutCount, kDataSign);
        spectrum = SignSpectrum;
        curve = doc_->PowerRefCorrA;
        break;
    case kDataTias:
        ResampleChannelLocked(TiasSamples, TiasSpectrum);
        ConvertToPowerLocked(TiasSpectrum, OutCount, kDataTias);
        spectrum = TiasSpectrum;
        curve = doc_->PowerRefCorrB;
        break;
    default:
        return;
    }
    if (RefUsed == 0)
        return;
    const int count = std::clamp<int>(OutCount, 0, kSampleCapacity);
    // Below -15 dBm the reference is too weak to divide by; the spectrum stays in dBm.
    if (RefTooLow == 0) {
        for (int j = 0; j < count; ++j)
            spectrum[j] -= RefSpectrum[j];
    }
    ApplySpectralCorrection(spectrum, curve);
    if (channel == kDataSign && ProfileOf(settings_->ModelType).blendsDetectors)
        BlendDetectors();
}

// The correction curve is tabulated on an even axis; between its points it is linear,
// and beyond its ends the end segments carry on.
void RUVize_Data::ApplySpectralCorrection(float *spectrum, const int16_t *curve) {
    const RUVizeDoc &doc = *doc_;
    const int n = std::min(doc.PowerRefCount, kMaxPowerRefPoints);
    // No valid axis: nothing to interpolate on, so no correction.
    if (doc.PowerRefAxisValid == 0 || n < 2)
        return;
    const float *axis = doc.PowerRefAxis;
    const int count = std::clamp<int>(OutCount, 0, kSampleCapacity);
    int k = 0;
    for (int j = 0; j < count; ++j) {
        const float lambda = SpectrumAxis[j];
        float corr = 0.0f;
        while (k < n) {
            int a;
            if (axis[0] >= lambda)
                a = 0;
            else if (k == n - 1)
                a = n - 2;
            else if (axis[k] <= lambda && lambda <= axis[k + 1])
                a = k;
            else {
                ++k;
                continue;
            }
            const int b = a + 1;
            const float width = axis[b] - axis[a];
            corr = width != 0.0f
                       ? static_cast<float>(curve[b] - curve[a]) * (lambda - axis[a]) / width +
                             static_cast<float>(curve[a])
                       : static_cast<float>(curve[a]);
            break;
        }
        spectrum[j] -= corr / 1000.0f;
    }
}

// KMR-200: CH-2 covers the top of the range, CH-1 the bottom; between 5 and 15 dB below
// the CH-2 maximum the two are mixed.
void RUVize_Data::BlendDetectors() {
    const int count = std::clamp<int>(OutCount, 0, kSampleCapacity);
    float top = -1000.0f;
    for (int j = 0; j < count; ++j)
        top = std::max(top, TiasSpectrum[j]);
    const float upper = top - std::fabs(MergeUpper);
    const float lower = top - std::fabs(MergeLower);
    const float width = upper - lower; // 10 dB by the record's constants
    for (int j = 0; j < count; ++j) {
        const float a = SignSpectrum[j];
        const float b = TiasSpectrum[j];
        if (a < lower) {
            MergedSpectrum[j] = a;
        } else if (b > upper || width == 0.0f) {
            MergedSpectrum[j] = b;
        } else {
            const float w = std::fabs((upper - (a + b) * 0.5f) / width);
            MergedSpectrum[j] = (1.0f - w) * b + w * a;
        }
    }
}

} // namespace lumavo
