#include "wire/line_writer.h"

#include <algorithm>
#include <thread>

namespace kmrsim::wire {

namespace {

// Hand the pty at most this many bytes at a time in paced mode: 32 bytes are 0.35 ms of wire.
constexpr size_t kPacedChunk = 32;
// A peer that takes nothing for this long is not listening.
constexpr std::chrono::milliseconds kStallTimeout{2000};

} // namespace

bool LineWriter::write(const uint8_t *data, size_t n) {
    if (!paced_)
        return port_.writeAll(data, n, kStallTimeout, &stop_);
    using clock = std::chrono::steady_clock;
    lineFreeAt_ = std::max(lineFreeAt_, clock::now());
    for (size_t done = 0; done < n;) {
        size_t chunk = std::min(kPacedChunk, n - done);
        lineFreeAt_ += std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(static_cast<double>(chunk) / bytesPerSecond_));
        std::this_thread::sleep_until(lineFreeAt_);
        if (stop_.load() || !port_.writeAll(data + done, chunk, kStallTimeout, &stop_))
            return false;
        done += chunk;
    }
    return true;
}

bool LineWriter::idle(std::chrono::microseconds d) {
    // Sleep in short steps so a stop is seen promptly; this wait stands for real time the
    // module spends, it adds no latency of its own.
    const auto until = std::chrono::steady_clock::now() + d;
    while (!stop_.load()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            lineFreeAt_ = std::max(lineFreeAt_, now);
            return true;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

} // namespace kmrsim::wire
