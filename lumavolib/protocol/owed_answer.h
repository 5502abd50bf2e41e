// An answer the module still owes for a request nobody waits for any more (a job stopped
// while its sweep or block was pending). The module answers in order, so the next job's
// first command would otherwise meet that answer first.
#pragma once

#include "link/serial_link.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace lumavo {

class OwedAnswer {
public:
    using Clock = std::chrono::steady_clock;

    // The answer to the link's last write may still come until `until`.
    void Owe(const CSerialLink &link, Clock::time_point until);
    // Lets an owed answer arrive (it is left unparsed), waiting no longer than its time
    // and than limit. Nothing to wait for when nothing is owed.
    void Settle(CSerialLink &link, std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    bool owed_ = false;
    uint32_t storedBefore_ = 0;
    Clock::time_point until_{};
};

} // namespace lumavo
