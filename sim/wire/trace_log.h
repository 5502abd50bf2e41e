// One line at a time on standard output, flushed, from any of the simulator's threads:
// tests read the ready line and, with --trace, every frame the simulator saw and sent.
#pragma once

#include <string>

namespace kmrsim {

void printLine(const std::string &line);

} // namespace kmrsim
