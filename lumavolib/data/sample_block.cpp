// Decoding of the "SIGN", "TIAS", "REFC" and "RULE" sample blocks.
#include "calibration/ruvize_doc.h"
#include "data/data_texts.h"
#include "data/ruvize_data.h"
#include "scan/scan_settings.h"
#include "slots/library_globals.h"
#include "slots/slot_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace lumavo {

namespace {

// Block layout: reading at 9, sample count at 11, samples from 13, all big-endian.
constexpr int kReadingAt = 9;
constexpr int kCountAt = 11;
constexpr int kSamplesAt = 13;

// How a model codes a channel's raw samples.
enum class Coding {
    Plain,     // the sample as it is
    Dark,      // minus a dark offset, at least 1
    LogDark,   // 10000·log10 of (minus a dark offset, at least 1)
    NotStored, // the model has no such detector
};

enum class Dark { None, Sign, Tias45, Tias1, Ref };

struct ChannelCoding {
    Coding coding;
    Dark dark;
};

struct ModelCoding {
    ChannelCoding sign, ref, tias; // the clock is always plain
};

// By ModelType 0..5; anything else stores no detector samples.
constexpr ModelCoding kModelCodings[] = {
    {{Coding::Plain, Dark::None}, {Coding::Plain, Dark::None}, {Coding::Plain, Dark::None}},
    {{Coding::Dark, Dark::Sign}, {Coding::LogDark, Dark::Ref}, {Coding::LogDark, Dark::Tias1}},
    {{Coding::Plain, Dark::None}, {Coding::Plain, Dark::None}, {Coding::Plain, Dark::None}},
    {{Coding::Plain, Dark::None}, {Coding::Plain, Dark::None}, {Coding::Plain, Dark::None}},
    {{Coding::Dark, Dark::Sign}, {Coding::LogDark, Dark::Ref}, {Coding::Dark, Dark::Tias45}},
    {{Coding::Dark, Dark::Sign}, {Coding::LogDark, Dark::Ref}, {Coding::Dark, Dark::Tias45}},
};
constexpr ModelCoding kUnknownModel = {{Coding::NotStored, Dark::None},
                                       {Coding::NotStored, Dark::None},
                                       {Coding::NotStored, Dark::None}};

ChannelCoding CodingFor(int modelType, int channel) {
    if (channel == kDataClock)
        return {Coding::Plain, Dark::None};
    const ModelCoding &model =
        modelType >= 0 && modelType < static_cast<int>(std::size(kModelCodings))
            ? kModelCodings[modelType]
            : kUnknownModel;
    switch (channel) {
    case kDataSign:
        return model.sign;
    case kDataRef:
        return model.ref;
    default:
        return model.tias;
    }
}

int DarkOffset(const ScanSettings &settings, Dark dark) {
    switch (dark) {
    case Dark::Sign:
        return settings.DarkOffsetSign;
    case Dark::Tias45:
        return settings.DarkOffsetTias45;
    case Dark::Tias1:
        return settings.DarkOffsetTias1;
    case Dark::Ref:
        return settings.DarkOffsetRef;
    case Dark::None:
        break;
    }
    return 0;
}

float CodeSample(unsigned x, Coding coding, int dark) {
    if (coding == Coding::Plain)
        return static_cast<float>(x);
    int64_t level = static_cast<int64_t>(x) - dark;
    if (level < 1)
        level = 1;
    if (coding == Coding::Dark)
        return static_cast<float>(level);
    return static_cast<float>(10000.0 * std::log10(static_cast<double>(level)));
}

int AddCount(int count, int n) {
    const int64_t sum = static_cast<int64_t>(count) + n;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

} // namespace

int RUVize_Data::DecodeSampleBlock(const uint8_t *message, int length, int channel) {
    int done = 0;
    Box box;
    {
        std::lock_guard<std::mutex> hold(lock_);
        box = DecodeSampleBlockLocked(message, length, channel, done);
    }
    ShowPendingBox(box, 0.0f, 0.0);
    return done;
}

RUVize_Data::Box RUVize_Data::DecodeSampleBlockLocked(const uint8_t *message, int length,
                                                      int channel, int &done) {
    const int slot = Slot;
    done = 0;
    if (message == nullptr || length < kSamplesAt) {
        // Too short to be a block: a bad reply, not a reason to read past it.
        BlockCount = 0;
        slots_->StopFlag[slot] = 1;
        slots_->LastError[slot] = kErrorBadReply;
        return Box::None;
    }

    BlockReading = static_cast<int16_t>(message[kReadingAt] << 8 | message[kReadingAt + 1]);
    int n = message[kCountAt] << 8 | message[kCountAt + 1];
    if (channel != kDataClock)
        n = std::min(n, kMaxDetectorBlock);
    if (n > (length - kSamplesAt) / 2) {
        // The count promises more samples than the frame carries.
        BlockCount = 0;
        slots_->StopFlag[slot] = 1;
        slots_->LastError[slot] = kErrorBadReply;
        return Box::None;
    }
    BlockCount = n;

    float *store;
    std::atomic<int32_t> *count;
    float *channelMax;
    switch (channel) {
    case kDataSign:
        store = SignSamples, count = &SignSampleCount, channelMax = &SignMax;
        break;
    case kDataRef:
        store = RefSamples, count = &RefSampleCount, channelMax = &RefMax;
        break;
    case kDataTias:
        store = TiasSamples, count = &TiasSampleCount, channelMax = &TiasMax;
        break;
    case kDataClock:
        store = ClockSamples, count = &ClockSampleCount, channelMax = &ClockMax;
        break;
    default:
        done = 1; // no such channel: nothing to wait for
        return Box::None;
    }

    const ChannelCoding coding = CodingFor(settings_->ModelType, channel);
    const int dark = DarkOffset(*settings_, coding.dark);
    const int base = *count;
    float blockMax = *channelMax;
    if (coding.coding != Coding::NotStored) {
        const uint8_t *word = message + kSamplesAt;
        // Samples past the array's end are dropped; the count still advances below.
        const int stored = std::clamp(kSampleCapacity - base, 0, n);
        for (int i = 0; i < stored; ++i, word += 2) {
            const float value =
                CodeSample(static_cast<unsigned>(word[0] << 8 | word[1]), coding.coding, dark);
            store[base + i] = value;
            blockMax = std::max(blockMax, value);
        }
    }

    const int newCount = AddCount(base, n);
    *count = newCount;
    LastEnd = std::min(newCount, kSampleCapacity);
    *channelMax = std::max(*channelMax, blockMax);

    if (newCount < settings_->SampleCount)
        return Box::None;
    done = 1;

    Box box = Box::None;
    int limit = 0;
    int error = 0;
    switch (channel) {
    case kDataSign:
        SignDone = 1;
        limit = globals_->SaturationLimitCh1, error = kErrorCh1Saturated, box = Box::Ch1Saturated;
        break;
    case kDataTias:
        TiasDone = 1;
        limit = globals_->SaturationLimitCh2, error = kErrorCh2Saturated, box = Box::Ch2Saturated;
        break;
    case kDataRef:
        RefDone = 1;
        limit = globals_->SaturationLimitCh3, error = kErrorCh3Saturated, box = Box::Ch3Saturated;
        break;
    default:
        ClockDone = 1;
        break;
    }

    if (box != Box::None) {
        if (static_cast<int>(*channelMax) > limit) {
            slots_->StopFlag[slot] = 1;
            slots_->LastError[slot] = error;
            return box;
        }
        return Box::None;
    }

    // The clock rides on the laser's power: flatten its fringe envelope with the
    // reference taken in the same sweep.
    const int clockCount = std::min<int>(ClockSampleCount, kSampleCapacity);
    if (RefDone != 0 && globals_->ClockCompensation != 0 && clockCount >= 1) {
        for (int i = 0; i < clockCount; ++i)
            ClockSamples[i] += RefMax - RefSamples[i];
    }
    return Box::None;
}

} // namespace lumavo
