// The module's serial thread: reads commands from its pty, answers through the dispatcher,
// and commits the reply faults of the plan on the way out.
#pragma once

#include "module/fault_plan.h"
#include "module/module_dispatcher.h"
#include "module/module_state.h"
#include "pty/pty_port.h"
#include "wire/frame.h"
#include "wire/line_writer.h"

#include <atomic>
#include <thread>

namespace kmrsim {

// The library's commands carry at most five words; a larger count is noise on the line and
// must not make the module wait for a long frame that never comes.
inline constexpr size_t kMaxCommandWords = 64;

class ModuleServer {
public:
    ModuleServer(PtyPort &port, const ModuleDispatcher &dispatcher, const FaultPlan &faults,
                 ModuleState &state, bool paced, bool trace);
    ~ModuleServer() { stop(); }
    ModuleServer(const ModuleServer &) = delete;
    ModuleServer &operator=(const ModuleServer &) = delete;

    void start();
    void stop(); // raises the stop flag and joins; safe to call twice

private:
    void run();
    void handle(const wire::Frame &command);
    bool send(const Reply &reply, bool faulty);

    PtyPort &port_;
    const ModuleDispatcher &dispatcher_;
    const FaultPlan &faults_;
    ModuleState &state_;
    bool trace_;
    std::atomic<bool> stop_{false};
    wire::LineWriter writer_;
    wire::FrameReader reader_{kMaxCommandWords};
    std::thread thread_;
};

// Text for a trace line: "rx CTAB 0 0 3" (first words only for long frames).
std::string describeFrame(const char *direction, const std::string &word,
                          const wire::Bytes &payload, size_t frameBytes);

} // namespace kmrsim
