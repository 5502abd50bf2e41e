// Sends frames on a PtyPort, either as fast as the pty takes them or paced like a real
// UART: at 921,600 baud 8N1 a byte takes ten bit times, so 92,160 bytes leave per second
// and each byte reaches the peer only once its stop bit is out.
#pragma once

#include "pty/pty_port.h"
#include "wire/frame.h"

#include <atomic>
#include <chrono>

namespace kmrsim::wire {

inline constexpr double kPacedBytesPerSecond = 921600.0 / 10.0;

class LineWriter {
public:
    LineWriter(PtyPort &port, bool paced, const std::atomic<bool> &stop,
               double bytesPerSecond = kPacedBytesPerSecond)
        : port_(port), paced_(paced), stop_(stop), bytesPerSecond_(bytesPerSecond) {}

    // False when the bytes could not all be delivered (port failed, stop, nobody reading).
    bool write(const Bytes &bytes) { return write(bytes.data(), bytes.size()); }
    bool write(const uint8_t *data, size_t n);

    // Keeps the line quiet for d (a module busy sweeping, a pause inside a frame). Returns
    // false at once when stop is raised.
    bool idle(std::chrono::microseconds d);

    bool paced() const { return paced_; }

private:
    PtyPort &port_;
    bool paced_;
    const std::atomic<bool> &stop_;
    double bytesPerSecond_;
    // When the last byte written so far has left the UART (paced mode).
    std::chrono::steady_clock::time_point lineFreeAt_{};
};

} // namespace kmrsim::wire
