// What a module's job has come to: written by the caller's thread that starts or stops
// a job, the link's reader (through the reply parser) and the module's worker, so each
// value is atomic.
#pragma once

#include "base/result_codes.h"

#include <atomic>
#include <cstdint>

namespace lumavo {

struct JobState {
    std::atomic<int32_t> ScanStatus{0}; // 0 running/none, kOk done, < 0 the result code
    std::atomic<int32_t> CommandAck{0}; // kFailed while pending, kOk answered
    std::atomic<int32_t> StopFlag{1};   // 1 stop requested or idle
    std::atomic<int32_t> Connected{0};
    std::atomic<int32_t> TlsOn{0};
    std::atomic<int32_t> LogResult{0};
    std::atomic<int32_t> FclkLoaded{0};
    std::atomic<int32_t> WorkerId{0}; // non-zero exactly while a worker runs
    std::atomic<int32_t> JobKind{kNoJob};
    std::atomic<int32_t> LastError{0};
};

} // namespace lumavo
