// Answers the module still owes for requests nobody waits for any more (a job stopped
// while its sweep or block was pending, or before the late answers to a repeated request
// were in). The module answers in order, so the next job's first command would otherwise
// meet those answers first.
#pragma once

#include "link/serial_link.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace lumavo {

class OwedAnswer {
public:
    using Clock = std::chrono::steady_clock;

    // `count` more answers to the link's last writes may still come until `until`.
    void Owe(const CSerialLink &link, Clock::time_point until, int count = 1);
    // Lets the owed answers arrive (they are left unparsed), waiting no longer than their
    // time and than limit. Nothing to wait for when nothing is owed.
    void Settle(CSerialLink &link, std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    int owed_ = 0;
    uint32_t storedBefore_ = 0;
    Clock::time_point until_{};
};

} // namespace lumavo
