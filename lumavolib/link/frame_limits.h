// What the link knows of the module's frames: enough to find where a message ends.
// Checksums and meanings belong to the protocol layer.
#pragma once

#include <chrono>
#include <cstdint>

namespace lumavo {

constexpr uint8_t kFrameStart = 0xAA;
constexpr int kFrameHeaderBytes = 7; // start byte, four letters, word count N
constexpr int kMaxBodyBytes = 20020; // N at most 10,009: 2N words + 2 checksum bytes
constexpr int kMaxMessageBytes = kFrameHeaderBytes + kMaxBodyBytes; // 20,027
constexpr int kBodyChunkBytes = 4096;
// A chunk of the body that is not complete this long after it was due is given up:
// at 921600 baud 4096 bytes take 45 ms, so the module has stopped sending.
constexpr std::chrono::milliseconds kBodyChunkTimeout{500};

// Body bytes announced by a header (2N + 2), capped at what one message may hold.
constexpr int AnnouncedBodyBytes(const uint8_t *header) {
    const int words = header[5] * 256 + header[6];
    const int body = 2 * words + 2;
    return body < kMaxBodyBytes ? body : kMaxBodyBytes;
}

} // namespace lumavo
