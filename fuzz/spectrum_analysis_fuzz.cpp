// The channel analysis on any spectrum the library may hand over: an ascending axis of any
// spacing and any power values (NaN and infinities included), any level and band limits.
#include "analysis/channel_analysis.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    station::AnalysisSettings settings;
    settings.direction = in.ConsumeBool() ? station::AnalysisDirection::Transmission
                                          : station::AnalysisDirection::Reflection;
    settings.levelDb = in.ConsumeFloatingPoint<double>();
    settings.lowerLimitNm = in.ConsumeFloatingPoint<double>();
    settings.upperLimitNm = in.ConsumeFloatingPoint<double>();
    const double start = in.ConsumeFloatingPointInRange(1.0, 2000.0);
    const double spacing = in.ConsumeFloatingPointInRange(1e-6, 1.0);
    std::vector<float> wavelength, power;
    while (in.remaining_bytes() >= sizeof(float) && power.size() < 25000) {
        float value;
        const auto raw = in.ConsumeBytes<uint8_t>(sizeof value);
        std::memcpy(&value, raw.data(), sizeof value);
        wavelength.push_back(static_cast<float>(start + spacing * power.size()));
        power.push_back(value);
    }
    station::AnalyzeChannels(wavelength, power, settings);
    return 0;
}
