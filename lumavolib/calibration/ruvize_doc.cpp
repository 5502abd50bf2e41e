/*
 * Ties a calibration record to its slot's job record, job state and reporter. It reads the model
 * type back from that job record and computes the table's CRC.
 */
#include "calibration/ruvize_doc.h"

#include "base/scan_settings.h"

#include <array>

namespace lumavo {

RUVizeDoc::RUVizeDoc() = default;

void RUVizeDoc::Bind(int slot, ScanSettings &settings, JobState &job, Reporter &reporter) {
    Slot = slot;
    settings_ = &settings;
    job_ = &job;
    reporter_ = &reporter;
}

int RUVizeDoc::ModelType() const {
    // An unbound record reports model type 0.
    return settings_ != nullptr ? settings_->ModelType.load() : 0;
}

namespace {

// One table step per byte: a table is checked once per connection, 32 KB at a time.
constexpr auto kCrcTable = [] {
    // Reflected polynomial 0xA001, combined with the 0xFFFF start in Crc16Modbus, gives
    // CRC-16/MODBUS. The table is built at compile time.
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1;
        table[n] = static_cast<uint16_t>(crc);
    }
    return table;
}();

} // namespace

uint16_t RUVizeDoc::Crc16Modbus(const uint8_t *data, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

} // namespace lumavo
