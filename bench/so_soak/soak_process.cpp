/*
 * Reads the process's resident memory from the VmRSS line of /proc/self/status and counts its
 * threads as entries of /proc/self/task.
 */
#include "soak_process.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace soak {

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // std::stol skips the blanks after the label and stops at the kB unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace soak
