// Checks a stored reply (status word, checksum) and hands it to its handler.
#pragma once

#include "protocol/protocol_slot.h"

#include <cstdint>

namespace lumavo {

// The box texts of the module's "TRIG" error reports (shown whatever ShowMessages says).
inline constexpr const char *kTriggerTimeoutText =
    "KMR Module waits for TLS trigger TIME-OUT.\nPlease Check TLS Trigger.";
inline constexpr const char *kSweepClockTimeoutText =
    "KMR Module waits for TLS Sweep Clock TIME-OUT.\nPlease Check TLS Sweep Clook.";

// Parses one message for a module (its job state; boxes through its reporter). 1 or 0 by the reply
// table: sample blocks give their channel's completion, "CTAB" page 7 the table-load result, the
// rest 1; error reports, bad checksums, malformed and unknown replies give 0.
int ParseMessage(JobState &job, ReplyHandlers &handlers, Reporter &reporter, const uint8_t *message,
                 int length);

// ParseMessage under the slot's parse lock; boxes raised meanwhile show after the lock is
// released (one may stay open for as long as the operator likes).
int ParseLocked(ProtocolSlot &slot, const uint8_t *message, int length);

// Parses the message stored in the slot's link (a copy of it: the reader may store the
// next one meanwhile).
int ParseReply(ProtocolSlot &slot);

} // namespace lumavo
