/*
 * Counts the answers the module still owes. Settle waits until that many more messages have been
 * stored since the first debt, or until the deadline passes, the link closes or it hangs up.
 */
#include "protocol/owed_answer.h"

namespace lumavo {

void OwedAnswer::Owe(const CSerialLink &link, Clock::time_point until, int count) {
    std::lock_guard lock(mutex_);
    if (count <= 0)
        return;
    // Only the first debt fixes the baseline. Later debts add to the count and may push the
    // deadline later.
    if (owed_ == 0) {
        storedBefore_ = link.StoredMessages();
        until_ = until;
    } else if (until > until_) {
        until_ = until;
    }
    owed_ += count;
}

void OwedAnswer::Settle(CSerialLink &link, std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    if (owed_ <= 0)
        return;
    const uint32_t owed = static_cast<uint32_t>(owed_);
    owed_ = 0;
    const auto capped = Clock::now() + limit;
    const auto until = until_ < capped ? until_ : capped;
    while (link.StoredMessages() - storedBefore_ < owed && link.IsOpen()) {
        // The flag is cleared so the wait blocks for a newer message. The recheck catches a
        // message stored just before the clear.
        link.MessageReady = 0;
        if (link.StoredMessages() - storedBefore_ >= owed)
            break;
        if (!link.WaitForMessage(
                until, [] { return false; }, std::chrono::milliseconds(10)))
            break;
    }
}

} // namespace lumavo
