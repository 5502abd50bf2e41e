// The module's command table: each command word maps to a handler that returns the replies
// to send (usually one; none for a module that stays quiet). Other parts of the simulator
// register their commands here before the module starts serving.
#pragma once

#include "wire/frame.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kmrsim {

// Status words the simulated module uses for commands it cannot carry out.
inline constexpr uint16_t kStatusUnknownCommand = 1;
inline constexpr uint16_t kStatusBadParameters = 2;
inline constexpr uint16_t kStatusBadChecksum = 3;

struct Reply {
    std::string word;    // four letters
    wire::Bytes payload; // status word first, then the rest, all big-endian
    // Time the module spends before this reply starts (a sweep, averaging); the line is idle.
    std::chrono::microseconds delay{0};
    // Sent with a checksum one too high (a fault in the middle of a block sequence).
    bool corruptChecksum = false;

    static Reply status(const std::string &word, uint16_t status);
    static Reply words(const std::string &word, const std::vector<uint16_t> &words);
    // Status word, then the leading words, then raw bytes (padded to a whole word).
    static Reply withBytes(const std::string &word, uint16_t status,
                           const std::vector<uint16_t> &leading, const uint8_t *data, size_t n);
    uint16_t statusWord() const;
    wire::Bytes encode() const { return wire::encodeFrame(word, payload); }
};

using CommandHandler = std::function<std::vector<Reply>(const wire::Frame &)>;

class ModuleDispatcher {
public:
    // A later registration of the same word replaces the earlier one.
    void add(const std::string &word, CommandHandler handler);
    bool has(const std::string &word) const { return handlers_.count(word) != 0; }
    std::vector<std::string> words() const;

    // The handler's replies; an unknown word is echoed with kStatusUnknownCommand and a
    // frame with a wrong checksum with kStatusBadChecksum.
    std::vector<Reply> dispatch(const wire::Frame &command) const;

private:
    std::map<std::string, CommandHandler> handlers_;
};

} // namespace kmrsim
