// Calibration pages arriving in any order, and the table they make parsed: the image is
// the input (padded with zeros), its CRC made right unless the input says otherwise, so
// the parser sees every table a module could hold.
#include "fuzz_slot.h"

#include <climits>

// Byte 0: bit 0 keeps the image's own CRC, bit 1 turns boxes on. Bytes 1..8: the page
// word of each of the eight replies (the reply for slot k carries page k of the image).
// The rest: the image as the module keeps it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr size_t kHead = 9;
    if (size < kHead)
        return 0;
    fuzzslot::Slot slot;
    slot.globals.ShowMessages = (data[0] & 2) != 0;
    const auto image = fuzzslot::TransmittedImage(data + kHead, size - kHead, (data[0] & 1) == 0);
    for (int k = 0; k < lumavo::kCalPageCount; ++k) {
        const auto reply = fuzzslot::CtabReply(image, k, data[1 + k]);
        slot.doc->StoreCalibrationPage(reply.data(), static_cast<int>(reply.size()));
    }
    // Sweeps as a caller may ask for them, checked against whatever ranges were decoded.
    const int sweeps[][2] = {{1500, 1600}, {0, 0}, {1630, 1500}, {INT_MIN, INT_MAX}, {-1, 1}};
    for (const auto &sweep : sweeps)
        slot.doc->CheckCalibrationRange(sweep[0], sweep[1]);
    return 0;
}
