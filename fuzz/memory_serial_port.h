// The line behind the in-memory serial port the frame-reader fuzzer links in place of the
// POSIX one: the fuzzer puts bytes on it once the reader has started, and waits until the
// reader has taken them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzline {

// Bytes become readable at once, at most `largestRead` per read (a real port hands them
// over in pieces of any size).
void Put(const std::vector<uint8_t> &bytes, size_t largestRead);
// Blocks until every byte put on the line has been read.
void WaitUntilRead();

} // namespace fuzzline
