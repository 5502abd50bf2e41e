/*
 * Builds reply frames from a command word and a big-endian payload whose first word is the status.
 * It also routes each received frame to the handler registered for its word, and answers checksum
 * failures and unknown words itself with a single status reply.
 */
#include "module/module_dispatcher.h"

#include <stdexcept>

namespace kmrsim {

Reply Reply::status(const std::string &word, uint16_t status) {
    return words(word, {status});
}

Reply Reply::words(const std::string &word, const std::vector<uint16_t> &words) {
    Reply r;
    r.word = word;
    for (uint16_t w : words)
        wire::appendWord(r.payload, w);
    return r;
}

Reply Reply::withBytes(const std::string &word, uint16_t status,
                       const std::vector<uint16_t> &leading, const uint8_t *data, size_t n) {
    Reply r;
    r.word = word;
    wire::appendWord(r.payload, status);
    for (uint16_t w : leading)
        wire::appendWord(r.payload, w);
    r.payload.insert(r.payload.end(), data, data + n);
    // An odd byte count gets one zero pad byte so the payload stays whole words; e.g. n = 5 gives
    // 6 data bytes.
    if (n % 2 != 0)
        r.payload.push_back(0);
    return r;
}

uint16_t Reply::statusWord() const {
    // A payload shorter than one word reads as status 0.
    return payload.size() < 2 ? 0 : static_cast<uint16_t>(payload[0] << 8 | payload[1]);
}

void ModuleDispatcher::add(const std::string &word, CommandHandler handler) {
    if (word.size() != 4)
        throw std::invalid_argument("a command word has four letters: '" + word + "'");
    handlers_[word] = std::move(handler);
}

std::vector<std::string> ModuleDispatcher::words() const {
    std::vector<std::string> out;
    for (const auto &[w, h] : handlers_)
        out.push_back(w);
    return out;
}

std::vector<Reply> ModuleDispatcher::dispatch(const wire::Frame &command) const {
    // Checked before the lookup, so a corrupted frame gets kStatusBadChecksum even when its word
    // is registered.
    if (!command.checksumOk)
        return {Reply::status(command.word, kStatusBadChecksum)};
    auto it = handlers_.find(command.word);
    if (it == handlers_.end())
        return {Reply::status(command.word, kStatusUnknownCommand)};
    return it->second(command);
}

} // namespace kmrsim
