#include "link/frame_assembler.h"

#include <cstring>

namespace lumavo {

namespace {

constexpr bool IsWordLetter(uint8_t b) {
    return b >= 'A' && b <= 'Z';
}

// Where a frame may start in bytes[0, length): 0xAA and, as far as they are there, four
// capital letters. length when there is none.
size_t FindFrameStart(const uint8_t *bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != kFrameStart)
            continue;
        bool letters = true;
        for (size_t k = 1; k <= 4 && i + k < length; ++k)
            letters = letters && IsWordLetter(bytes[i + k]);
        if (letters)
            return i;
    }
    return length;
}

} // namespace

void FrameAssembler::Feed(const uint8_t *bytes, size_t n) {
    if (n == 0)
        return;
    // Move what is held to the front once it is no more than what was taken before it:
    // each byte moves a bounded number of times, and the buffer stays near one message.
    if (head_ > 0 && head_ >= Held()) {
        if (Held() > 0)
            std::memmove(buffer_.data(), buffer_.data() + head_, Held());
        buffer_.resize(Held());
        head_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    fed_ += n;
}

void FrameAssembler::Skip(size_t n) {
    head_ += n;
    skipped_ += n;
}

std::optional<FrameAssembler::Message> FrameAssembler::Next() {
    while (Held() > 0) {
        const uint8_t *at = buffer_.data() + head_;
        if (!inStep_) {
            const size_t start = FindFrameStart(at, Held());
            Skip(start);
            if (Held() < 5)
                return std::nullopt; // a start whose letters are still coming, or nothing
            inStep_ = true;
            continue;
        }
        if (at[0] != kFrameStart) {
            inStep_ = false;
            continue;
        }
        if (Held() < static_cast<size_t>(kFrameHeaderBytes))
            return std::nullopt;
        const int body = AnnouncedBodyBytes(at);
        const int length = kFrameHeaderBytes + body;
        if (Held() < static_cast<size_t>(length))
            return std::nullopt;
        const Message message{at, length, true, FirstHeld()};
        head_ += static_cast<size_t>(length);
        // A longer body than a message may hold: its rest is noise to be skipped.
        const int announced = 2 * (at[5] * 256 + at[6]) + 2;
        inStep_ = announced == body;
        return message;
    }
    return std::nullopt;
}

std::optional<FrameAssembler::Message> FrameAssembler::GiveUp() {
    if (BodyHeld() < 0)
        return std::nullopt;
    const Message message{buffer_.data() + head_, static_cast<int>(Held()), false, FirstHeld()};
    head_ = buffer_.size();
    inStep_ = false;
    return message;
}

void FrameAssembler::Clear() {
    skipped_ += Held();
    head_ = buffer_.size();
    inStep_ = false;
}

int FrameAssembler::BodyHeld() const {
    if (!inStep_ || Held() < static_cast<size_t>(kFrameHeaderBytes) ||
        buffer_[head_] != kFrameStart)
        return -1;
    return static_cast<int>(Held()) - kFrameHeaderBytes;
}

} // namespace lumavo
