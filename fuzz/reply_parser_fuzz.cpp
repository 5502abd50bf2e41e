// The reply parser with the library's own handlers on arbitrary replies, one after
// another on one slot, as a hostile module would send them.
#include "fuzz_slot.h"
#include "protocol/reply_parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include "link/frame_limits.h"

// Four bytes set the job record (model type, samples of the sweep, scan channel); then
// each reply is a 16-bit big-endian length followed by that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    fuzzslot::Slot slot;
    slot.settings.ModelType = data[0] % 7; // 6: a type no model has
    slot.settings.SampleCount = std::min(data[1] << 8 | data[2], lumavo::kSampleCapacity);
    slot.settings.Channel = data[3] & 1;
    size_t at = 4;
    while (at + 2 <= size) {
        const size_t announced = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        at += 2;
        const size_t length =
            std::min({announced, size - at, static_cast<size_t>(lumavo::kMaxMessageBytes)});
        // A copy of exactly the reply's length: reading past it is caught.
        const std::vector<uint8_t> reply(data + at, data + at + length);
        at += length;
        lumavo::ParseMessage(slot.job, slot.handlers, slot.reporter, reply.data(),
                             static_cast<int>(reply.size()));
    }
    return 0;
}
