// Decoding of the "SIGN", "TIAS", "REFC" and "RULE" sample blocks.
#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/model_profile.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/data_texts.h"
#include "data/ruvize_data.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumavo {

namespace {

// Block layout: reading at 9, sample count at 11, samples from 13, all big-endian.
constexpr int kReadingAt = 9;
constexpr int kCountAt = 11;
constexpr int kSamplesAt = 13;

// The clock channel is always stored plain, whatever the model; the other channels take their
// coding from the model profile, and any channel number other than sign or ref gets the tias
// coding.
ChannelCoding CodingFor(int modelType, int channel) {
    if (channel == kDataClock)
        return {SampleCoding::Plain, DarkOffset::None};
    const ModelProfile &model = ProfileOf(modelType);
    switch (channel) {
    case kDataSign:
        return model.sign;
    case kDataRef:
        return model.ref;
    default:
        return model.tias;
    }
}

// Each selector reads its own dark offset from the scan settings; None gives 0.
int DarkOffsetOf(const ScanSettings &settings, DarkOffset dark) {
    switch (dark) {
    case DarkOffset::Sign:
        return settings.DarkOffsetSign;
    case DarkOffset::Tias45:
        return settings.DarkOffsetTias45;
    case DarkOffset::Tias1:
        return settings.DarkOffsetTias1;
    case DarkOffset::Ref:
        return settings.DarkOffsetRef;
    case DarkOffset::None:
        break;
    }
    return 0;
}

// Plain returns the raw word. Otherwise the dark offset is subtracted and the level floored at 1,
// so log10 never sees zero or less: x 1100 with dark 100 gives 1000, which Dark returns as is and
// the log coding turns into 30000; x 50 with dark 100 is floored to 1 and gives 0.
float CodeSample(unsigned x, SampleCoding coding, int dark) {
    if (coding == SampleCoding::Plain)
        return static_cast<float>(x);
    int64_t level = static_cast<int64_t>(x) - dark;
    if (level < 1)
        level = 1;
    if (coding == SampleCoding::Dark)
        return static_cast<float>(level);
    return static_cast<float>(10000.0 * std::log10(static_cast<double>(level)));
}

// The sum is taken in 64 bits so a running count stops at INT_MAX instead of wrapping.
int AddCount(int count, int n) {
    const int64_t sum = static_cast<int64_t>(count) + n;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

} // namespace

// The block is decoded under lock_ and any box it calls for is shown only after the lock is
// released. The return value is the done flag: 1 once the channel has all its samples, or for an
// unknown channel.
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
    done = 0;
    if (message == nullptr || length < kSamplesAt) {
        // Too short to be a block: a bad reply, not a reason to read past it.
        BlockCount = 0;
        job_->StopFlag = 1;
        job_->LastError = kBadReply;
        return Box::None;
    }

    // The reading is taken as a signed 16-bit value.
    BlockReading = static_cast<int16_t>(message[kReadingAt] << 8 | message[kReadingAt + 1]);
    int n = message[kCountAt] << 8 | message[kCountAt + 1];
    // Data channels are capped at kMaxDetectorBlock; clock blocks keep their full count.
    if (channel != kDataClock)
        n = std::min(n, kMaxDetectorBlock);
    // Each sample is two bytes: a 113-byte block has room for (113 - 13) / 2 = 50, so a count of
    // 51 is rejected.
    if (n > (length - kSamplesAt) / 2) {
        // The count promises more samples than the frame carries.
        BlockCount = 0;
        job_->StopFlag = 1;
        job_->LastError = kBadReply;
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
    const int dark = DarkOffsetOf(*settings_, coding.dark);
    // Blocks append: base is what earlier blocks of this channel already stored.
    const int base = *count;
    // Starting from the running maximum keeps it unchanged when no sample is stored.
    float blockMax = *channelMax;
    // With NotStored nothing is written or compared, but the count still grows.
    if (coding.coding != SampleCoding::NotStored) {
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

    // The count grows by all n samples, dropped ones included, and saturates rather than
    // overflowing.
    const int newCount = AddCount(base, n);
    *count = newCount;
    // LastEnd is where the stored data ends, never past the array.
    LastEnd = std::min(newCount, kSampleCapacity);
    *channelMax = std::max(*channelMax, blockMax);

    // Until the total reaches the scan's SampleCount the block calls for no box and done stays 0.
    if (newCount < settings_->SampleCount)
        return Box::None;
    done = 1;

    // Each module is judged by its own model's limits, whatever other modules are connected.
    const ModelProfile &model = ProfileOf(settings_->ModelType);
    Box box = Box::None;
    int limit = 0;
    int error = 0;
    switch (channel) {
    case kDataSign:
        SignDone = 1;
        limit = model.saturationCh1, error = kCh1Saturated, box = Box::Ch1Saturated;
        break;
    case kDataTias:
        TiasDone = 1;
        limit = model.saturationCh2, error = kCh2Saturated, box = Box::Ch2Saturated;
        break;
    case kDataRef:
        RefDone = 1;
        limit = model.saturationCh3, error = kCh3Saturated, box = Box::Ch3Saturated;
        break;
    default:
        ClockDone = 1;
        break;
    }

    if (box != Box::None) {
        // The maximum is truncated to int before the comparison; going over the model's limit
        // stops the job and returns the box for the caller to show.
        if (static_cast<int>(*channelMax) > limit) {
            job_->StopFlag = 1;
            job_->LastError = error;
            return box;
        }
        return Box::None;
    }

    // The clock rides on the laser's power: flatten its fringe envelope with the
    // reference taken in the same sweep.
    const int clockCount = std::min<int>(ClockSampleCount, kSampleCapacity);
    // This runs when the clock finishes, and only if the reference finished earlier: with RefMax
    // 5000 and a reference sample of 4000, that clock sample rises by 1000.
    if (RefDone != 0 && library_->ClockCompensation != 0 && clockCount >= 1) {
        for (int i = 0; i < clockCount; ++i)
            ClockSamples[i] += RefMax - RefSamples[i];
    }
    return Box::None;
}

} // namespace lumavo
