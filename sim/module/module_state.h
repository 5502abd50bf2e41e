// What the module's serial thread keeps between commands. Atomics: the laser's thread and
// the physics may look at it too.
#pragma once

#include <atomic>

namespace kmrsim {

struct ModuleState {
    std::atomic<bool> sensorOn{false}; // after "SSON", until "SOFF"
    std::atomic<bool> silenced{false}; // a fault made the module stop answering for good
    std::atomic<int> pagesServed{0};   // calibration pages answered so far
    std::atomic<long> commandsSeen{0};
};

} // namespace kmrsim
