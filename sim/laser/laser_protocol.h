// The simulated laser's answers: one reply frame per command frame, with the status word
// first (0000 accepted, 0001 unknown command, 0002 data out of range, 0009 bad checksum).
// What it is told goes into the shared world, where the module's physics read it.
#pragma once

#include "laser/laser_config.h"
#include "wire/frame.h"
#include "world/sim_world.h"

namespace kmrsim {

enum LaserStatus : uint16_t {
    kLaserOk = 0x0000,
    kLaserUnknownCommand = 0x0001,
    kLaserOutOfRange = 0x0002,
    kLaserBadChecksum = 0x0009,
};

class LaserProtocol {
public:
    LaserProtocol(LaserState &state, const LaserConfig &config) : state_(state), config_(config) {}

    wire::Bytes answer(const wire::Frame &command) const;

private:
    wire::Bytes sweepStart(const wire::Frame &command) const;
    wire::Bytes goToWavelength(const wire::Frame &command) const;
    wire::Bytes information(const wire::Frame &command) const;
    bool inRange(uint32_t pm) const { return pm >= config_.minPm && pm <= config_.maxPm; }

    LaserState &state_;
    const LaserConfig &config_;
};

} // namespace kmrsim
