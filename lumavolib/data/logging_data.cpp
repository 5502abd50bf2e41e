// Logged power readings ("DLOG") and the in-place conversion that ends a single-channel
// scan in raw mode.
#include "base/scan_settings.h"
#include "data/data_texts.h"
#include "data/ruvize_data.h"

#include <algorithm>

namespace lumavo {

namespace {

constexpr int kLogCountAt = 9;
constexpr int kLogValuesAt = 11;

} // namespace

int RUVize_Data::DecodeLogBlock(const uint8_t *message, int length) {
    std::lock_guard<std::mutex> hold(lock_);
    if (message == nullptr || length < kLogValuesAt)
        return kBadReply;
    const int sent = message[kLogCountAt] << 8 | message[kLogCountAt + 1];
    const int n = std::min(sent, kSampleCapacity);
    // A count beyond the values the frame carries is a bad reply: nothing is taken.
    if (n > (length - kLogValuesAt) / 2)
        return kBadReply;
    BlockCount = n;
    if (n == 0)
        return 1;
    const uint8_t *word = message + kLogValuesAt;
    for (int i = 0; i < n; ++i, word += 2)
        SignSamples[i] = static_cast<float>(word[0] << 8 | word[1]);
    // The module's power offset is the power meter's: it applies to the first reading.
    if (settings_->Channel != 0) {
        ConvertToPowerLocked(SignSamples, n, kDataTias);
        SignSamples[0] -= settings_->PowerOffsetB;
    } else {
        ConvertToPowerLocked(SignSamples, n, kDataSign);
        SignSamples[0] -= settings_->PowerOffsetA;
    }
    return 1;
}

void RUVize_Data::ConvertSingleChannel() {
    std::lock_guard<std::mutex> hold(lock_);
    const int n = std::clamp<int>(settings_->SampleCount, 0, kSampleCapacity);
    if (settings_->Channel != 0)
        ConvertToPowerLocked(TiasSamples, n, kDataTias);
    else
        ConvertToPowerLocked(SignSamples, n, kDataSign);
}

} // namespace lumavo
