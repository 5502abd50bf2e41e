// Cuts a client's byte stream into program messages: a message ends with LF (a CR right
// before it is dropped). A message longer than the limit is never held: its bytes are
// discarded up to the next LF and a TooLong mark takes its place, so a flood without LF
// costs no memory and the client is back in step after its next LF.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace kmrd::scpi {

inline constexpr size_t kMaxMessageBytes = 1 << 20;

struct ReadItem {
    enum class Kind { Message, TooLong };
    Kind kind = Kind::Message;
    std::string text; // the message without its LF (and CR); empty for TooLong
};

class MessageReader {
public:
    explicit MessageReader(size_t maxBytes = kMaxMessageBytes) : maxBytes_(maxBytes) {}

    void feed(const char *data, size_t n);
    // The next whole message, or the mark of an over-long one, in the order they came.
    std::optional<ReadItem> next();

    // Bytes held: whole messages not yet taken and the unfinished one.
    size_t buffered() const { return buffer_.size() - taken_; }

private:
    std::string buffer_;
    size_t taken_ = 0;     // bytes before this were handed out
    size_t openStart_ = 0; // where the unfinished message begins
    size_t maxBytes_;
    bool discarding_ = false;      // inside an over-long message, waiting for its LF
    std::deque<size_t> tooLongAt_; // buffer offsets where dropped messages stood
};

} // namespace kmrd::scpi
