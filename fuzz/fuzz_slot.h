// One slot's partners as the library binds them (calibration record, data set, job record,
// job state, library values, reporter, reply handlers), with boxes silenced and the file chooser
// cancelled, and calibration tables delivered the way the module sends them.
#pragma once

#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "scan/module_reply_handlers.h"
#include "slots/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace fuzzslot {

inline void IgnoreBox(const char *, const char *, int) {}
inline int CancelChooser(const char *, const char *, char *, int) {
    return 0;
}

// Each input gets fresh partners: state left by one input must not decide the next.
struct Slot {
    static constexpr int kIndex = 4;

    Slot() {
        lumavo::SetMessageHandler(IgnoreBox);
        lumavo::SetFileChooser(CancelChooser);
        doc->Bind(kIndex, settings, job, reporter);
        data->Bind(kIndex, *doc, settings, job, globals, reporter);
        handlers.Bind(*doc, *data);
        job.StopFlag = 0;
    }

    std::unique_ptr<lumavo::RUVizeDoc> doc = std::make_unique<lumavo::RUVizeDoc>();
    std::unique_ptr<lumavo::RUVize_Data> data = std::make_unique<lumavo::RUVize_Data>();
    lumavo::ScanSettings settings;
    lumavo::JobState job;
    lumavo::LibrarySettings globals;
    lumavo::HostReporter reporter{globals};
    lumavo::ModuleReplyHandlers handlers;
};

// A "CTAB" reply carrying one page of a transmitted image.
inline std::vector<uint8_t> CtabReply(const std::vector<uint8_t> &transmitted, int storedPage,
                                      int pageWord) {
    std::vector<uint8_t> m(lumavo::kCtabMessageLength, 0);
    const int words = 3 + lumavo::kCalPageSize / 2;
    m[0] = 0xAA;
    std::memcpy(&m[1], "CTAB", 4);
    m[5] = static_cast<uint8_t>(words >> 8);
    m[6] = static_cast<uint8_t>(words);
    m[11] = static_cast<uint8_t>(pageWord >> 8);
    m[12] = static_cast<uint8_t>(pageWord);
    std::memcpy(&m[lumavo::kCtabPageOffset], &transmitted[storedPage * lumavo::kCalPageSize],
                lumavo::kCalPageSize);
    unsigned sum = 0;
    for (size_t i = 1; i + 2 < m.size(); ++i)
        sum += m[i];
    m[m.size() - 2] = static_cast<uint8_t>(sum >> 8);
    m[m.size() - 1] = static_cast<uint8_t>(sum);
    return m;
}

// The image as the module keeps it (big-endian; shorter ones are padded with zeros), with
// its CRC put in when `fixCrc`, byte pairs from 400 on swapped as they go on the wire.
inline std::vector<uint8_t> TransmittedImage(const uint8_t *logical, size_t size, bool fixCrc) {
    std::vector<uint8_t> image(lumavo::kCalImageSize, 0);
    std::memcpy(image.data(), logical, std::min<size_t>(size, image.size()));
    if (fixCrc) {
        const uint16_t crc =
            lumavo::RUVizeDoc::Crc16Modbus(image.data(), lumavo::kCalImageSize - 2);
        image[lumavo::kCalImageSize - 2] = static_cast<uint8_t>(crc >> 8);
        image[lumavo::kCalImageSize - 1] = static_cast<uint8_t>(crc);
    }
    for (int i = lumavo::kCalSwapStart; i < lumavo::kCalImageSize; i += 2)
        std::swap(image[i], image[i + 1]);
    return image;
}

// Pages 0..7 in order; the result of page 7.
inline int DeliverTable(Slot &slot, const std::vector<uint8_t> &transmitted) {
    int result = 0;
    for (int page = 0; page < lumavo::kCalPageCount; ++page) {
        const auto reply = CtabReply(transmitted, page, page);
        result = slot.doc->StoreCalibrationPage(reply.data(), static_cast<int>(reply.size()));
    }
    return result;
}

} // namespace fuzzslot
