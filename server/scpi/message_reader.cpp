/*
 * feed appends incoming bytes to one buffer and moves openStart_ past each finished message. next
 * hands out messages in order from taken_ and compacts the buffer once everything whole is taken.
 * An over-long message is cut back to openStart_, and its offset goes into tooLongAt_, so next
 * reports it in its place among the other messages.
 */
#include "message_reader.h"

#include <cstring>

namespace kmrd::scpi {

void MessageReader::feed(const char *data, size_t n) {
    while (n > 0) {
        const char *lf = static_cast<const char *>(std::memchr(data, '\n', n));
        const size_t untilLf = lf == nullptr ? n : static_cast<size_t>(lf - data);
        if (discarding_) {
            // In discard mode, bytes are dropped until an LF ends the over-long message; the bytes
            // after that LF are read normally.
            if (lf == nullptr)
                return;
            discarding_ = false;
        } else if (buffer_.size() - openStart_ + untilLf > maxBytes_) {
            buffer_.resize(openStart_);
            tooLongAt_.push_back(openStart_);
            // If the LF is in this chunk, discard mode is never entered and the loop goes on after
            // it.
            discarding_ = lf == nullptr;
            if (discarding_)
                return;
        } else {
            buffer_.append(data, lf == nullptr ? n : untilLf + 1);
            if (lf != nullptr)
                openStart_ = buffer_.size();
            if (lf == nullptr)
                return;
        }
        data += untilLf + 1;
        n -= untilLf + 1;
    }
}

std::optional<ReadItem> MessageReader::next() {
    // A mark at or before taken_ comes ahead of the message that starts there, which keeps the
    // order of arrival.
    if (!tooLongAt_.empty() && tooLongAt_.front() <= taken_) {
        tooLongAt_.pop_front();
        return ReadItem{ReadItem::Kind::TooLong, {}};
    }
    if (taken_ == openStart_) {
        // Nothing whole is waiting: drop what was handed out so the buffer does not grow.
        buffer_.erase(0, taken_);
        // The marks are shifted along with the erase, so they keep pointing where their dropped
        // messages stood.
        for (size_t &at : tooLongAt_)
            at -= taken_;
        openStart_ -= taken_;
        taken_ = 0;
        return std::nullopt;
    }
    const size_t lf = buffer_.find('\n', taken_);
    size_t end = lf;
    // A CR is removed only when it comes right before the LF; CRs elsewhere stay in the text.
    if (end > taken_ && buffer_[end - 1] == '\r')
        --end;
    ReadItem item{ReadItem::Kind::Message, buffer_.substr(taken_, end - taken_)};
    taken_ = lf + 1;
    return item;
}

} // namespace kmrd::scpi
