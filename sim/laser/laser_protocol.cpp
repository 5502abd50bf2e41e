/*
 * Turns each decoded command frame into one reply frame and writes what the commands set into the
 * laser state bound by reference at construction. answer checks the checksum first, then picks the
 * handler by command word. The const methods still change state_ because it is held as a
 * reference, and the limits come from config_. Wavelengths travel on the wire as picometres in two
 * 16-bit words and are stored as nanometres.
 */
#include "laser/laser_protocol.h"

#include <algorithm>

namespace kmrsim {

namespace {

// Exact word count a sweep-start frame must carry; word 8 holds the speed.
constexpr size_t kSweepStartWords = 11;

wire::Bytes statusReply(const std::string &word, uint16_t status) {
    return wire::encodeWords(word, {status});
}

// Joins two words, high word first: 0x0017 and 0x8B90 give 0x00178B90, which is 1543056 pm and is
// stored as 1543.056 nm.
uint32_t longAt(const wire::Frame &f, size_t word) {
    return static_cast<uint32_t>(f.wordAt(word)) << 16 | f.wordAt(word + 1);
}

// Writes exactly width bytes: longer text is cut and shorter text is padded with zero bytes, so
// "AB" at width 4 becomes 'A', 'B', 0, 0.
void appendText(wire::Bytes &out, const std::string &text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

} // namespace

wire::Bytes LaserProtocol::answer(const wire::Frame &command) const {
    const std::string &w = command.word;
    // A bad checksum is reported before the word is looked at, so even an unknown word then gets
    // the checksum status.
    if (!command.checksumOk)
        return statusReply(w, kLaserBadChecksum);
    if (w == "LSON") {
        state_.emissionOn = true;
        return statusReply(w, kLaserOk);
    }
    if (w == "LSOF") {
        // Without light there is no sweep either.
        state_.sweeping = false;
        state_.emissionOn = false;
        return statusReply(w, kLaserOk);
    }
    if (w == "RDSW")
        return wire::encodeWords(w, {kLaserOk, config_.sweepSettingCode});
    if (w == "SWST")
        return sweepStart(command);
    if (w == "SWSP") {
        state_.sweeping = false;
        return statusReply(w, kLaserOk);
    }
    if (w == "GOWL")
        return goToWavelength(command);
    if (w == "SNFV")
        return information(command);
    return statusReply(w, kLaserUnknownCommand);
}

wire::Bytes LaserProtocol::sweepStart(const wire::Frame &command) const {
    if (command.wordCount() != kSweepStartWords)
        return statusReply(command.word, kLaserOutOfRange);
    const uint32_t startPm = longAt(command, 1);
    const uint32_t stopPm = longAt(command, 3);
    const uint16_t speed = command.wordAt(8);
    if (!inRange(startPm) || !inRange(stopPm) || startPm >= stopPm || speed == 0 ||
        speed > config_.maxSpeedNmPerS)
        return statusReply(command.word, kLaserOutOfRange);
    // The limits and speed are published before the sweep flag, so a reader that sees the
    // sweep running sees the sweep it runs.
    state_.sweepStartNm = startPm / 1000.0;
    state_.sweepStopNm = stopPm / 1000.0;
    state_.sweepSpeedNmPerS = speed;
    state_.sweeping = true;
    return statusReply(command.word, kLaserOk);
}

wire::Bytes LaserProtocol::goToWavelength(const wire::Frame &command) const {
    const uint32_t pm = longAt(command, 0);
    if (command.wordCount() != 2 || !inRange(pm))
        return statusReply(command.word, kLaserOutOfRange);
    // Parking on one wavelength ends a sweep.
    state_.sweeping = false;
    state_.wavelengthNm = pm / 1000.0;
    return statusReply(command.word, kLaserOk);
}

wire::Bytes LaserProtocol::information(const wire::Frame &command) const {
    wire::Bytes payload;
    wire::appendWord(payload, kLaserOk);
    appendText(payload, config_.partNumber, 20);
    appendText(payload, config_.serialNumber, 20);
    appendText(payload, config_.mfgDate, 10);
    appendText(payload, config_.firmware, 8);
    appendText(payload, config_.hardware, 12);
    wire::appendWord(payload, 0); // reserved
    wire::appendWord(payload, state_.emissionOn.load() ? 1 : 0);
    wire::appendLong(payload, config_.minPm);
    wire::appendLong(payload, config_.maxPm);
    // Only shortens the payload. The status word and the five text fields already take 72 bytes,
    // so an infoWordCount of 36 or less drops the reserved word, the emission flag and both range
    // limits.
    payload.resize(std::min<size_t>(payload.size(), 2u * config_.infoWordCount));
    return wire::encodeFrame(command.word, payload);
}

} // namespace kmrsim
