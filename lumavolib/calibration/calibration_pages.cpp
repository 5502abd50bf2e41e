// Receiving the table page by page and verifying it as a whole when page 7 arrives.
#include "base/job_state.h"
#include "base/model_profile.h"
#include "base/reporter.h"
#include "base/scan_settings.h"
#include "calibration/calibration_texts.h"
#include "calibration/ruvize_doc.h"

#include <cstring>
#include <utility>

namespace lumavo {

int RUVizeDoc::StoreCalibrationPage(const uint8_t *message, int length) {
    if (settings_ == nullptr || job_ == nullptr || message == nullptr ||
        length < kCtabPageOffset + kCalPageSize)
        return 0;
    const int page = message[11] * 256 + message[12];
    if (page >= kCalPageCount)
        return 0; // no room for it in the store
    std::memcpy(PageStore + page * kCalPageSize, message + kCtabPageOffset, kCalPageSize);
    if (page != kCalPageCount - 1)
        return 1;

    // Above offset 400 the module keeps its words low byte first; swapping the pairs
    // makes the whole store big-endian (and the CRC is over that form).
    for (int i = kCalSwapStart; i < kCalImageSize; i += 2)
        std::swap(PageStore[i], PageStore[i + 1]);
    const uint16_t crc = Crc16Modbus(PageStore, kCalImageSize - 2);
    const uint16_t expected =
        static_cast<uint16_t>(PageStore[kCalImageSize - 2] * 256 + PageStore[kCalImageSize - 1]);
    for (int i = 0; i < kCalImageSize / 2; ++i)
        TableWords[i] = static_cast<uint16_t>(PageStore[2 * i] * 256 + PageStore[2 * i + 1]);

    if (crc != expected) {
        reporter_->Fail(kCrcErrorText);
        return 0;
    }

    std::memcpy(TableImage, PageStore, kCalImageSize);
    ParseCalibrationTable();

    if (ProfileOf(ModelType()).externalClock && job_->FclkLoaded.load() == 0) {
        reporter_->Show(kErrorBoxTitle, kExternalClockPrompt, BoxIcon::Warning);
        if (LoadFrequencyClockFile() == 0) {
            reporter_->Error(kFclkLoadFailedText);
            return 0;
        }
    }
    return 1;
}

} // namespace lumavo
