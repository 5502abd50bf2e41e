/*
 * Reads the port in 50 ms waits, feeds every byte into the frame reader and hands each complete
 * frame to the handler on the calling thread. A partial frame is dropped once the line has been
 * silent for a second.
 */
#include "pty/frame_serving.h"

#include "wire/trace_log.h"

#include <chrono>

namespace kmrsim {

namespace {

// A command that stops arriving halfway is dropped after this long without a byte.
constexpr std::chrono::milliseconds kInterByteTimeout{1000};

} // namespace

void ServeFrames(PtyPort &port, wire::FrameReader &reader, const std::atomic<bool> &stop,
                 const std::string &role, const std::function<void(const wire::Frame &)> &handle) {
    uint8_t buf[4096];
    auto lastByte = std::chrono::steady_clock::now();
    while (!stop.load()) {
        const ssize_t n = port.readSome(buf, sizeof buf, std::chrono::milliseconds(50));
        if (n < 0) {
            printLine("kmrsim: " + role + " port " + port.name() + " failed; " + role + " stops");
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (n > 0) {
            reader.feed(buf, static_cast<size_t>(n));
            lastByte = now;
        } else if (reader.pending() > 0 && now - lastByte > kInterByteTimeout) {
            reader.clear();
        }
        // Drains every frame already complete before reading again, checking stop before each one.
        while (!stop.load()) {
            auto frame = reader.next();
            if (!frame)
                break;
            handle(*frame);
        }
    }
}

} // namespace kmrsim
