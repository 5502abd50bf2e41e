// Copies of the record's results into caller arrays, for the data getters.
#include "base/model_profile.h"
#include "base/scan_settings.h"
#include "data/data_texts.h"
#include "data/ruvize_data.h"

#include <algorithm>
#include <cstring>

namespace lumavo {

namespace {

// A caller that passes no array gets none filled, as with every other output pointer.
void CopyFloats(float *to, const float *from, int n) {
    // A zero or negative n copies nothing. Every caller here caps n at kSampleCapacity, so the
    // source arrays are never read past their end.
    if (n > 0 && to != nullptr)
        std::memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
}

} // namespace

// The lock keeps the scan worker from rewriting the spectra halfway through a copy. channelSel 0
// gives the merged spectrum if the model blends its detectors, otherwise CH-1's. channelSel 1
// needs a model with at least two detectors.
int RUVize_Data::CopyScanData(float *wavelengths, float *values, int count, int channelSel) {
    std::lock_guard<std::mutex> hold(lock_);
    const ModelProfile &model = ProfileOf(settings_->ModelType);
    const float *spectrum = nullptr;
    // A model without detectors returns no spectrum.
    if (model.detectors > 0 && channelSel == 0)
        spectrum = model.blendsDetectors ? MergedSpectrum : SignSpectrum;
    else if (model.detectors > 1 && channelSel == 1)
        spectrum = TiasSpectrum;
    if (spectrum == nullptr)
        return kChannelNotAllowed;
    // Takes the smallest of the three. For example, count 20000 with DataLength 10001 copies 10001
    // points. A negative count copies nothing but still returns 1.
    const int n = std::min({count, static_cast<int>(settings_->DataLength), kSampleCapacity});
    CopyFloats(wavelengths, SpectrumAxis, n);
    CopyFloats(values, spectrum, n);
    return 1;
}

int RUVize_Data::CopyAlignModeData(float *axis, float *values, int *count, int channelSel) {
    std::lock_guard<std::mutex> hold(lock_);
    const ModelProfile &model = ProfileOf(settings_->ModelType);
    const float *trace = nullptr;
    if (model.detectors > 0 && channelSel == 0)
        trace = SignSamples;
    else if (model.detectors > 1 && channelSel == 1)
        trace = TiasSamples;
    if (trace == nullptr)
        return kChannelNotAllowed;
    // A negative SampleCount copies nothing and reports 0 points; one above 20480 copies and
    // reports 20480.
    const int n = std::clamp<int>(settings_->SampleCount, 0, kSampleCapacity);
    CopyFloats(axis, SampleAxis, n);
    CopyFloats(values, trace, n);
    if (count != nullptr)
        *count = n;
    return 1;
}

int RUVize_Data::CopyChannelData(float *samples, int which, int *count) {
    std::lock_guard<std::mutex> hold(lock_);
    // Unlike the other copies, no channel is refused here; an unknown code falls through to the
    // clock.
    const float *from = which == 0 ? SignSamples : which == 1 ? RefSamples : ClockSamples;
    const int n = std::clamp<int>(settings_->SampleCount, 0, kSampleCapacity);
    CopyFloats(samples, from, n);
    if (count != nullptr)
        *count = n;
    return 1;
}

float RUVize_Data::FirstLoggedValue() {
    std::lock_guard<std::mutex> hold(lock_);
    // DecodeLogBlock converts the readings and subtracts the offset under this same lock, so the
    // value read here is either wholly before or wholly after a decode.
    return SignSamples[0];
}

} // namespace lumavo
