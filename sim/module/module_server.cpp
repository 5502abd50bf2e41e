/*
 * Runs the simulated module's serial loop on its own thread. Each frame read from the pty is
 * counted, optionally traced, and passed to the dispatcher, and the replies are then altered and
 * written as the fault plan says. The reader loop and the writer share the stop flag that stop()
 * raises before joining. Silencing, the silent fault and the hang-up fault all return before
 * dispatch, so their commands get no reply.
 */
#include "module/module_server.h"

#include "pty/frame_serving.h"
#include "wire/trace_log.h"

#include <chrono>

namespace kmrsim {

namespace {

// Noise for garbage-before: line-control bytes a non-raw line would eat, never 0xAA.
constexpr uint8_t kNoise[] = {0x0D, 0x0A, 0x11, 0x13, 0x55, 0x00, 0xFF, 0x7E};

} // namespace

std::string describeFrame(const char *direction, const std::string &word,
                          const wire::Bytes &payload, size_t frameBytes) {
    std::string s = std::string(direction) + " " + word;
    const size_t words = payload.size() / 2;
    // Shows at most six payload words; e.g. an 8-word payload prints six numbers and then "...".
    // An odd trailing byte is never shown.
    for (size_t i = 0; i < words && i < 6; ++i)
        s += " " + std::to_string(payload[2 * i] << 8 | payload[2 * i + 1]);
    if (words > 6)
        s += " ...";
    s += " (" + std::to_string(frameBytes) + " bytes)";
    return s;
}

ModuleServer::ModuleServer(PtyPort &port, const ModuleDispatcher &dispatcher,
                           const FaultPlan &faults, ModuleState &state, bool paced, bool trace)
    : port_(port), dispatcher_(dispatcher), faults_(faults), state_(state), trace_(trace),
      writer_(port, paced, stop_) {}

void ModuleServer::start() {
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void ModuleServer::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void ModuleServer::run() {
    ServeFrames(port_, reader_, stop_, "module",
                [this](const wire::Frame &frame) { handle(frame); });
}

void ModuleServer::handle(const wire::Frame &command) {
    state_.commandsSeen.fetch_add(1);
    if (trace_)
        printLine(describeFrame(command.checksumOk ? "rx" : "rx-bad-checksum", command.word,
                                command.payload, 9 + command.payload.size()));
    if (state_.silenced.load())
        return;
    // Decided once per command; the result governs every reply that command produces.
    const bool faulty = faults_.replyFaultsApply(command.word);
    if (faulty && faults_.silent)
        return;
    if (faulty && faults_.hangUp) {
        if (trace_)
            printLine("hang-up after " + command.word);
        port_.hangUp();
        return;
    }

    std::vector<Reply> replies = dispatcher_.dispatch(command);
    if (faults_.trigApplies(command.word)) {
        // The module gave up waiting for the laser: one error report replaces the answer.
        Reply trig = Reply::status("TRIG", faults_.trigStatus);
        // The error report keeps the first reply's delay, so it comes after the same wait; with no
        // replies it goes out at once.
        if (!replies.empty())
            trig.delay = replies.front().delay;
        replies = {trig};
    }
    if (faulty) {
        for (Reply &r : replies) {
            // A reply with a payload shorter than one word keeps its payload, but a replacement
            // word still applies.
            if (faults_.replyStatus && r.payload.size() >= 2) {
                r.payload[0] = static_cast<uint8_t>(*faults_.replyStatus >> 8);
                r.payload[1] = static_cast<uint8_t>(*faults_.replyStatus & 0xFF);
            }
            if (!faults_.replyWord.empty())
                r.word = faults_.replyWord;
        }
    }
    for (const Reply &r : replies)
        if (!send(r, faulty))
            return;
}

bool ModuleServer::send(const Reply &reply, bool faulty) {
    // The delay is spent idle before encoding; if idling fails, nothing of this reply is written.
    if (reply.delay.count() > 0 && !writer_.idle(reply.delay))
        return false;
    wire::Bytes bytes = reply.encode();
    if ((faulty && faults_.badChecksum) || reply.corruptChecksum) {
        // The last two bytes are read as a big-endian word and incremented, so 0xFFFF wraps to 0.
        uint16_t sum = static_cast<uint16_t>(bytes[bytes.size() - 2] << 8 | bytes.back());
        ++sum;
        bytes[bytes.size() - 2] = static_cast<uint8_t>(sum >> 8);
        bytes.back() = static_cast<uint8_t>(sum & 0xFF);
    }
    if (trace_)
        printLine(describeFrame("tx", reply.word, reply.payload, bytes.size()));
    if (faulty && faults_.garbageBefore) {
        wire::Bytes noise;
        for (int i = 0; i < faults_.garbageBytes; ++i)
            noise.push_back(kNoise[i % sizeof kNoise]);
        if (!writer_.write(noise))
            return false;
        if (faults_.garbagePauseMs > 0 &&
            !writer_.idle(std::chrono::milliseconds(faults_.garbagePauseMs)))
            return false;
    }
    if (faulty && faults_.splitPause) {
        // Header and half the body, a pause longer than a reader's chunk time-out, the rest.
        const size_t cut = wire::kHeaderSize + (bytes.size() - wire::kHeaderSize) / 2;
        return writer_.write(bytes.data(), cut) &&
               writer_.idle(std::chrono::milliseconds(faults_.splitPauseMs)) &&
               writer_.write(bytes.data() + cut, bytes.size() - cut);
    }
    return writer_.write(bytes);
}

} // namespace kmrsim
