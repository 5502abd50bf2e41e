// The run-time control's unix socket in the COM folder, "kmrsim-COMn.ctl" after the
// module's port: one request line in, one reply line out, per connection. A thread accepts
// while the simulator runs; the socket file is removed when it stops.
#pragma once

#include "control/control_commands.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kmrsim {

// comDir/kmrsim-COM<modulePort>.ctl
std::string controlSocketPath(const std::string &comDir, int modulePort);

class ControlServer {
public:
    explicit ControlServer(const ControlCommands &commands) : commands_(commands) {}
    ~ControlServer() { stop(); }
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

    // Binds and listens (a stale socket file of a simulator that is gone is replaced);
    // throws std::runtime_error with the reason when it cannot.
    void start(const std::string &path);
    // Stops the thread and removes the socket file; safe to call twice.
    void stop();

private:
    void run();
    void serve(int client) const;

    const ControlCommands &commands_;
    std::string path_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

// Sends one request line to the socket at path and returns the reply line. Throws
// std::runtime_error when nothing listens there or no reply comes within the time-out.
std::string sendControlRequest(const std::string &path, const std::string &request,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace kmrsim
