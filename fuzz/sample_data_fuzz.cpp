// Sample blocks and logging replies with any counts and values, then the scan's data
// processing on what they left (fringe search, resampling, spectra, the getters' copies),
// in the order the scan worker runs it.
#include "fuzz_slot.h"
#include "scan/sweep_plan.h"

#include "data/data_limits.h"
#include "link/frame_limits.h"

namespace {

// A table any module could hold: the model, 15 breakpoints, 1001 reference points over
// 1500..1600 nm, the clock kind; everything else zero.
std::vector<uint8_t> TypicalImage(int model, int clockKind) {
    std::vector<uint8_t> image(lumavo::kCalImageSize, 0);
    image[169] = static_cast<uint8_t>(model);
    image[143] = 15;
    image[144] = 1001 >> 8;
    image[145] = 1001 & 0xFF;
    image[149] = static_cast<uint8_t>(clockKind);
    const auto dword = [&image](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            image[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
    };
    dword(160, 1500000);
    dword(164, 1600000);
    return image;
}

constexpr int kSpeeds[] = {1, 2, 5, 10, 20, 40, 50, 80, 100, 200};

} // namespace

// Bytes 0..7: model type, clock kind, start (1500 + n nm), span (1 + n nm), speed index,
// average count, output points (2 bytes). Then replies: a kind byte (low bits 0..3 a data
// channel, 4..7 logging; bit 7 resets the channel first), a 16-bit big-endian length,
// that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr size_t kHead = 8;
    if (size < kHead)
        return 0;
    fuzzslot::Slot slot;
    const int model = data[0] % 6;
    const auto image = TypicalImage(model, data[1] % 3);
    fuzzslot::DeliverTable(slot, fuzzslot::TransmittedImage(image.data(), image.size(), true));

    lumavo::SweepRequest request;
    request.startWL = 1500 + data[2] % 100;
    request.stopWL = request.startWL + 1 + data[3] % 100;
    request.sweepSpeed = kSpeeds[data[4] % std::size(kSpeeds)];
    request.averageCount = 1 + data[5] % 8;
    request.modelType = model;
    const lumavo::SweepPlan plan = lumavo::PlanSweep(request);
    if (plan.refusal != lumavo::SweepRefusal::None)
        return 0;
    auto &s = slot.settings;
    s.StartWL = request.startWL;
    s.StopWL = plan.stopWL;
    s.SweepSpeed = request.sweepSpeed;
    s.AverageCount = request.averageCount;
    s.SampleCount = plan.sampleCount;
    s.DataLength = 1 + (data[6] << 8 | data[7]) % 20001;
    s.Channel = 0;
    s.LogPoints = 1 + data[7] % 100;
    slot.data->BuildSampleAxis(plan.sampleCount, static_cast<float>(request.startWL),
                               static_cast<float>(plan.stopWL));

    size_t at = kHead;
    while (at + 3 <= size) {
        const int kind = data[at];
        const size_t announced = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
        at += 3;
        const size_t length =
            std::min({announced, size - at, static_cast<size_t>(lumavo::kMaxMessageBytes)});
        const std::vector<uint8_t> reply(data + at, data + at + length);
        at += length;
        const int channel = kind & 7;
        if (channel >= 4) {
            slot.data->DecodeLogBlock(reply.data(), static_cast<int>(reply.size()));
            continue;
        }
        if ((kind & 0x80) != 0)
            slot.data->ResetChannel(channel);
        slot.data->DecodeSampleBlock(reply.data(), static_cast<int>(reply.size()), channel);
    }

    lumavo::RUVize_Data &d = *slot.data;
    const bool stopped = slot.job.StopFlag.load() != 0;
    if (!stopped && d.RefDone.load() != 0 && d.ClockDone.load() != 0) {
        d.EvaluateClock();
        const int last = lumavo::kDataSign;
        if (d.SignDone.load() != 0) {
            if (d.ClockValid.load() != 0)
                d.BuildSpectrum(lumavo::kDataRef);
            if (model == 1 && d.TiasDone.load() != 0) {
                d.BuildSpectrum(lumavo::kDataTias);
                d.BuildSpectrum(lumavo::kDataSign);
            } else {
                d.BuildSpectrum(last);
            }
        }
    }
    std::vector<float> a(lumavo::kSampleCapacity), b(lumavo::kSampleCapacity);
    int count = 0;
    for (int channelSel = 0; channelSel < 4; ++channelSel) {
        d.CopyScanData(a.data(), b.data(), s.DataLength.load(), channelSel);
        d.CopyAlignModeData(a.data(), b.data(), &count, channelSel);
        d.CopyChannelData(a.data(), channelSel, &count);
    }
    d.FirstLoggedValue();
    return 0;
}
