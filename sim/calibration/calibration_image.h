// The calibration table as the module stores and sends it: 32,768 bytes in eight pages of
// 4,096. The logical image is big-endian throughout with a CRC-16/MODBUS over bytes
// 0..32765 at 32766 (high byte first). On the wire every byte pair from offset 400 on is
// swapped, because the module's memory holds that region in little-endian words.
#pragma once

#include "calibration/calibration_content.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kmrsim {

inline constexpr size_t kCalImageSize = 32768;
inline constexpr size_t kCalPageSize = 4096;
inline constexpr int kCalPageCount = 8;
inline constexpr size_t kCalSwapFrom = 400;
inline constexpr size_t kCalCrcOffset = 32766;

using CalImage = std::array<uint8_t, kCalImageSize>;

// Reflected polynomial 0xA001, initial 0xFFFF, no final XOR.
uint16_t crc16Modbus(const uint8_t *data, size_t n);

// Packs the content at its offsets (big-endian) and writes the CRC.
CalImage buildLogicalImage(const CalibrationContent &content);

// Swaps the two bytes of every pair from offset 400 to the end; its own inverse.
CalImage swapPairsFrom400(const CalImage &image);

// The image as the module sends it: logical image, swapped.
inline CalImage buildTransmittedImage(const CalibrationContent &content) {
    return swapPairsFrom400(buildLogicalImage(content));
}

} // namespace kmrsim
