// A bare module client for the physics' end-to-end tests: one raw pty, frames out, whole
// frames back within a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace physicstest {

struct RawFrame {
    std::string word;
    std::vector<uint16_t> words;
    bool checksumOk = false;
};

class PtyClient {
public:
    explicit PtyClient(const std::string &path); // throws std::runtime_error
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    void send(const std::string &word, const std::vector<uint16_t> &words);
    // The next whole frame, or nothing when none completes before the time-out.
    std::optional<RawFrame> receive(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
};

} // namespace physicstest
