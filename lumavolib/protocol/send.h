// Writing a frame to a slot's link and waiting for the reply the reader stores next.
#pragma once

#include "protocol/protocol_slot.h"

#include <chrono>
#include <cstdint>

namespace lumavo {

// The library's own commands wait three passes of 40 × 100 ms with 100 ms between them.
constexpr std::chrono::milliseconds kCommandReplyBudget{3 * 4000 + 2 * 100};
// The scan worker waits up to 30 passes of 25 s per unit of TimeoutFactor (at most 50).
constexpr int kMaxTimeoutFactor = 50;
constexpr int kScanPasses = 30;
constexpr std::chrono::milliseconds kScanPassPerFactor{50 * 500};

// 1 sent (and answered when waitReply is set), -5 link not open (or it hung up while
// waiting), -7 write failed, -6 no complete reply within kCommandReplyBudget. The reply
// is acted on as soon as the reader stores it.
int SendCommand(ProtocolSlot &slot, const uint8_t *frame, int length, int waitReply);

// 1 when a complete reply was stored; 0 when the link is closed or hangs up, the write
// failed, the reply was incomplete or did not come in time, or StopFlag was set (noticed
// within about 1 ms). Clamps and stores back the slot's TimeoutFactor.
int SendScanRequest(ProtocolSlot &slot, const uint8_t *frame, int length);

} // namespace lumavo
