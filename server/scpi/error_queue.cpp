/*
 * Holds the text table for standard SCPI codes and the bounded first-in-first-out store behind
 * each client's error queue. push appends until the capacity is reached, then overwrites the
 * newest entry with the overflow code instead of growing. pop hands out entries oldest first and
 * makes up 0 "No error" when none is left.
 */
#include "error_queue.h"

#include <utility>

namespace kmrd::scpi {
namespace {

struct TextEntry {
    int code;
    std::string_view text;
};

constexpr TextEntry kTexts[] = {
    {0, "No error"},
    {-100, "Command error"},
    {-101, "Invalid character"},
    {-102, "Syntax error"},
    {-103, "Invalid separator"},
    {-104, "Data type error"},
    {-108, "Parameter not allowed"},
    {-109, "Missing parameter"},
    {-111, "Header separator error"},
    {-112, "Program mnemonic too long"},
    {-113, "Undefined header"},
    {-120, "Numeric data error"},
    {-131, "Invalid suffix"},
    {-134, "Suffix too long"},
    {-138, "Suffix not allowed"},
    {-141, "Invalid character data"},
    {-151, "Invalid string data"},
    {-200, "Execution error"},
    {-213, "Init ignored"},
    {-220, "Parameter error"},
    {-221, "Settings conflict"},
    {-222, "Data out of range"},
    {-223, "Too much data"},
    {-224, "Illegal parameter value"},
    {-230, "Data corrupt or stale"},
    {-240, "Hardware error"},
    {-241, "Hardware missing"},
    {-256, "File name not found"},
    {-300, "Device-specific error"},
    {-330, "Self-test failed"},
    {-350, "Queue overflow"},
    {-400, "Query error"},
    {-410, "Query INTERRUPTED"},
    {-420, "Query UNTERMINATED"},
};

} // namespace

std::string_view StandardErrorText(int code) {
    // This is a linear scan of the table, and an unknown code returns an empty view.
    for (const TextEntry &e : kTexts)
        if (e.code == code)
            return e.text;
    return {};
}

void ErrorQueue::push(int code, std::string text) {
    // With capacity 0 the queue keeps nothing at all, not even the overflow mark.
    if (capacity_ == 0)
        return;
    if (queue_.size() >= capacity_) {
        // With capacity 32 and 32 entries queued, the 33rd push turns the 32nd entry into -350.
        // Later pushes write it again, so the count stays 32.
        queue_.back() = {err::kQueueOverflow, std::string(StandardErrorText(err::kQueueOverflow))};
        return;
    }
    queue_.push_back({code, std::move(text)});
}

QueuedError ErrorQueue::pop() {
    if (queue_.empty())
        return {0, std::string(StandardErrorText(0))};
    QueuedError e = std::move(queue_.front());
    queue_.pop_front();
    return e;
}

} // namespace kmrd::scpi
