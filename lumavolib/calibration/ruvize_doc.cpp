#include "calibration/ruvize_doc.h"

#include "scan/scan_settings.h"

namespace lumavo {

RUVizeDoc::RUVizeDoc() = default;

void RUVizeDoc::Bind(int slot, ScanSettings &settings, SlotTable &slots, LibraryGlobals &globals) {
    Slot = slot;
    settings_ = &settings;
    slots_ = &slots;
    globals_ = &globals;
}

int RUVizeDoc::ModelType() const {
    return settings_ != nullptr ? settings_->ModelType.load() : 0;
}

uint16_t RUVizeDoc::Crc16Modbus(const uint8_t *data, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u)
                                  : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace lumavo
