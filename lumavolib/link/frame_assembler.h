// Cuts the bytes a module sends into messages by their headers. Bytes go in as they are
// read, in pieces of any size; whole messages come out, unchanged. No port, no clock: the
// reader decides when a body has stopped coming and says so with GiveUp.
#pragma once

#include "link/frame_limits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumavo {

class FrameAssembler {
public:
    struct Message {
        const uint8_t *bytes = nullptr; // valid until the next Feed or Clear
        int length = 0;
        bool complete = true; // false: the body stopped coming (given up)
        uint64_t start = 0;   // position of its first byte among all bytes fed
    };

    void Feed(const uint8_t *bytes, size_t n);
    // The next whole message held, or nothing until more bytes come.
    std::optional<Message> Next();
    // The body in progress is not coming: what arrived of it, marked incomplete. Its rest
    // will be noise, so what follows must show a frame start to be taken. Nothing when no
    // body is in progress.
    std::optional<Message> GiveUp();
    // Forgets every byte held (the line went away mid-message).
    void Clear();

    // Once Next has given all it can: body bytes of the message in progress, or -1 when
    // no header is complete.
    int BodyHeld() const;
    uint64_t Fed() const { return fed_; }
    // Position of the first byte still held (the message in progress starts there).
    uint64_t FirstHeld() const { return fed_ - Held(); }
    uint64_t Skipped() const { return skipped_; }

private:
    size_t Held() const { return buffer_.size() - head_; }
    void Skip(size_t n);

    std::vector<uint8_t> buffer_;
    size_t head_ = 0; // bytes before it are taken or skipped
    uint64_t fed_ = 0;
    uint64_t skipped_ = 0;
    // After a whole message the next byte starts the next one. After noise, a cut or a
    // given-up body, only 0xAA with four capital letters (every word is one) does.
    bool inStep_ = true;
};

} // namespace lumavo
