// What the soak watches of its own process: resident memory and live threads.
#pragma once

namespace soak {

// VmRSS of /proc/self/status, KiB; -1 when it cannot be read.
long ResidentKib();
// Entries of /proc/self/task.
int ThreadCount();

} // namespace soak
