// A client's error/event queue: first in, first out, bounded. When it is full the newest
// entry is replaced by -350 "Queue overflow", so the oldest errors (usually the cause) stay.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kmrd::scpi {

// Standard codes the server raises.
namespace err {
inline constexpr int kNone = 0;
inline constexpr int kCommand = -100;
inline constexpr int kSyntax = -102;
inline constexpr int kDataType = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kInvalidSuffix = -131;
inline constexpr int kSuffixNotAllowed = -138;
inline constexpr int kExecution = -200;
inline constexpr int kInitIgnored = -213;
inline constexpr int kSettingsConflict = -221;
inline constexpr int kDataOutOfRange = -222;
inline constexpr int kTooMuchData = -223;
inline constexpr int kIllegalParameterValue = -224;
inline constexpr int kDataCorruptOrStale = -230;
inline constexpr int kHardwareMissing = -241;
inline constexpr int kFileNameNotFound = -256;
inline constexpr int kSelfTestFailed = -330;
inline constexpr int kQueueOverflow = -350;
inline constexpr int kQueryInterrupted = -410;
} // namespace err

// The standard text of a negative code or 0 ("No error"); "" for codes outside the table.
std::string_view StandardErrorText(int code);

struct QueuedError {
    int code = 0;
    std::string text; // without quotes; may carry "; detail"
};

class ErrorQueue {
public:
    static constexpr size_t kDefaultCapacity = 32;
    explicit ErrorQueue(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    void push(int code, std::string text);
    // The oldest entry, or 0 "No error" when empty.
    QueuedError pop();
    size_t count() const { return queue_.size(); }
    void clear() { queue_.clear(); }

private:
    size_t capacity_;
    std::deque<QueuedError> queue_;
};

} // namespace kmrd::scpi
