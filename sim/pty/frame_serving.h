// The serving loop of a simulated device on its pty: commands read as they come, a command
// that stops arriving halfway dropped, each whole frame handed on in turn.
#pragma once

#include "pty/pty_port.h"
#include "wire/frame.h"

#include <atomic>
#include <functional>
#include <string>

namespace kmrsim {

// Runs until stop is set or the port fails; a failed port is reported as "<role> port ...
// failed; <role> stops".
void ServeFrames(PtyPort &port, wire::FrameReader &reader, const std::atomic<bool> &stop,
                 const std::string &role, const std::function<void(const wire::Frame &)> &handle);

} // namespace kmrsim
