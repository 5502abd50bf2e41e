// The channel analysis on any spectrum the library may hand over: an ascending axis of any
// spacing and any power values (NaN and infinities included), with the operator's texts.
#include "measure/spectrum_analysis.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    kmrdemo::AnalysisInput input;
    input.direction = in.ConsumeBool() ? kmrdemo::kTransmission : kmrdemo::kReflection;
    input.dBDownText = in.ConsumeRandomLengthString(12);
    input.lowerLimitText = in.ConsumeRandomLengthString(16);
    input.upperLimitText = in.ConsumeRandomLengthString(16);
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
    input.wavelength = wavelength;
    input.power = power;
    kmrdemo::ChannelResults results;
    kmrdemo::AnalyzeSpectrum(input, results);
    return 0;
}
