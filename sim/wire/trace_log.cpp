/*
 * Writes a line and its newline to standard output under one static mutex, then flushes, so lines
 * from different threads never interleave.
 */
#include "wire/trace_log.h"

#include <cstdio>
#include <mutex>

namespace kmrsim {

void printLine(const std::string &line) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace kmrsim
