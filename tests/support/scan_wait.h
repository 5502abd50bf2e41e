// Waiting for a job of the shared library the way the operator program does: polling its
// status until it is no longer running. Only for targets that link the library.
#pragma once

#include "lumavo.h"

#include <chrono>
#include <thread>

namespace kmrtest {

// The job's status once it is no longer 0 (running), or 0 when limit passed first.
inline int WaitForScan(int handle, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while ((status = Lumavo_Is_Scan_Done(handle)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return status;
}

} // namespace kmrtest
