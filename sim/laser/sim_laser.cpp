/*
 * Runs the simulated laser's serial side. The constructor derives its config from the world's
 * options and publishes the wavelength range to the world. start opens the pty and spawns a thread
 * that hands each frame to reply, which asks LaserProtocol for the answer and bends it by the
 * configured fault. stop raises the flag shared with the writer and the frame loop, then joins the
 * thread before closing the port.
 */
#include "laser/sim_laser.h"

#include "pty/frame_serving.h"
#include "wire/trace_log.h"

#include <chrono>

namespace kmrsim {

namespace {

// The operator program's frames are at most 11 words long; a larger count is noise.
constexpr size_t kMaxCommandWords = 64;

// Each byte becomes two upper-case hex digits, high nibble first, after the direction and the word
// "laser".
std::string describe(const char *direction, const wire::Bytes &frame) {
    std::string s = std::string(direction) + " laser";
    static const char kHex[] = "0123456789ABCDEF";
    for (uint8_t b : frame) {
        s += ' ';
        s += kHex[b >> 4];
        s += kHex[b & 0xF];
    }
    return s;
}

} // namespace

SimLaser::SimLaser(SimWorld &world)
    : world_(world), config_(LaserConfig::fromOptions(world.options)),
      protocol_(world.laser, config_), writer_(port_, false, stop_), reader_(kMaxCommandWords) {
    world_.laser.minWavelengthNm = config_.minPm / 1000.0;
    world_.laser.maxWavelengthNm = config_.maxPm / 1000.0;
}

void SimLaser::start(const std::string &comDir, int comNumber) {
    port_.open(comDir, comNumber);
    stop_ = false;
    world_.laserSimulated = true;
    thread_ = std::thread([this] { run(); });
}

void SimLaser::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    port_.close();
}

void SimLaser::run() {
    ServeFrames(port_, reader_, stop_, "laser", [this](const wire::Frame &frame) { reply(frame); });
}

void SimLaser::reply(const wire::Frame &command) {
    if (config_.trace)
        printLine(describe("rx", command.encoded()));
    wire::Bytes bytes = protocol_.answer(command);
    using std::chrono::milliseconds;
    switch (config_.fault) {
    case LaserFault::None:
        break;
    case LaserFault::Silent:
        return;
    case LaserFault::Late:
        // When idle returns false the reply is dropped instead of being sent late.
        if (!writer_.idle(milliseconds(config_.lateMs)))
            return;
        break;
    case LaserFault::Partial:
        // The header and half the body; the rest never comes.
        bytes.resize(wire::kHeaderSize + (bytes.size() - wire::kHeaderSize) / 2);
        break;
    case LaserFault::Split: {
        const size_t cut = wire::kHeaderSize;
        if (config_.trace)
            printLine(describe("tx", bytes));
        // Each step runs only when the one before it returned true, so a failed header write sends
        // nothing more.
        writer_.write(bytes.data(), cut) && writer_.idle(milliseconds(config_.splitMs)) &&
            writer_.write(bytes.data() + cut, bytes.size() - cut);
        return;
    }
    case LaserFault::BadChecksum:
        // Wraps in uint8_t: a last byte of 0xFF goes out as 0x00.
        bytes.back() = static_cast<uint8_t>(bytes.back() + 1);
        break;
    }
    if (config_.trace)
        printLine(describe("tx", bytes));
    writer_.write(bytes);
}

} // namespace kmrsim
