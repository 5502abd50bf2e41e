// A plain TCP client for the server tests: send text, read lines and blocks with a time-out.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kmrtest {

class ScpiClient {
public:
    // Connects to 127.0.0.1:port; connected() tells whether it worked.
    explicit ScpiClient(int port);
    ~ScpiClient();
    ScpiClient(const ScpiClient &) = delete;
    ScpiClient &operator=(const ScpiClient &) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string &bytes);
    // One line without its LF; nothing on time-out or when the server closed.
    std::optional<std::string>
    readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // An IEEE 488.2 definite-length block and the LF after it: the block's bytes.
    std::optional<std::string>
    readBlock(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // send(command + "\n") and readLine().
    std::string query(const std::string &command,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True when the server closed the connection within the time-out (input is dropped).
    bool closedByServer(std::chrono::milliseconds timeout);
    void close();

private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    int fd_ = -1;
    std::string buffer_;
};

} // namespace kmrtest
