// The simulated laser: its own pty linked as COMn (COM7 by default), a serial thread that
// answers each command frame, and the reply fault it was told to commit. It shares the
// world with the simulated module, so light, sweep and wavelength agree between the two.
#pragma once

#include "laser/laser_config.h"
#include "laser/laser_protocol.h"
#include "pty/pty_port.h"
#include "wire/frame.h"
#include "wire/line_writer.h"
#include "world/sim_world.h"

#include <atomic>
#include <string>
#include <thread>

namespace kmrsim {

class SimLaser {
public:
    // Reads its options from world.options; throws std::invalid_argument on a bad one.
    explicit SimLaser(SimWorld &world);
    ~SimLaser() { stop(); }
    SimLaser(const SimLaser &) = delete;
    SimLaser &operator=(const SimLaser &) = delete;

    // False when --no-laser was given: the module then runs without a laser.
    static bool wanted(const SimOptions &opts) { return !opts.has("no-laser"); }
    static const char *helpText() { return LaserConfig::helpText(); }

    // Opens the pty, links comDir/COM<comNumber> and starts answering. Throws
    // std::runtime_error when the port cannot be made.
    void start(const std::string &comDir, int comNumber);
    // Stops the thread, removes the link; safe to call twice.
    void stop();

    const std::string &portName() const { return port_.name(); }

private:
    void run();
    void reply(const wire::Frame &command);

    SimWorld &world_;
    const LaserConfig config_;
    LaserProtocol protocol_;
    PtyPort port_;
    std::atomic<bool> stop_{false};
    wire::LineWriter writer_;
    wire::FrameReader reader_;
    std::thread thread_;
};

} // namespace kmrsim
