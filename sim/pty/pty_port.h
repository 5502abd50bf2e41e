// A pseudo-terminal in raw mode linked as COMn in the COM folder: the simulator's end of a
// serial line. The far end (the slave) is what the library or the operator program opens
// through $KMR_COM_DIR/COMn. The simulator keeps a slave descriptor of its own open so that
// the pty never hangs up between the peer's opens and its raw settings stay put.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace kmrsim {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    // Makes the pty, sets it raw (no translation of any byte), creates comDir if needed and
    // links comDir/COM<comNumber> to the slave, replacing a stale link. Throws
    // std::runtime_error with the reason when any step fails.
    void open(const std::string &comDir, int comNumber);
    // Removes the link and closes both ends; safe to call twice.
    void close();

    bool isOpen() const { return masterFd_ >= 0; }
    const std::string &name() const { return name_; }         // "COM6"
    const std::string &linkPath() const { return linkPath_; } // comDir/COM6
    const std::string &slavePath() const { return slavePath_; }

    // Waits up to timeout for bytes from the peer and reads what is there (at most cap).
    // Returns the count, 0 on time-out, -1 when the port failed.
    ssize_t readSome(uint8_t *buf, size_t cap, std::chrono::milliseconds timeout);

    // Writes all bytes. Gives up (false) when the port fails, when stop becomes true, or when
    // the peer has taken nothing for stallTimeout (a line nobody listens to: the bytes are
    // lost, as they would be on a real wire).
    bool writeAll(const uint8_t *data, size_t n, std::chrono::milliseconds stallTimeout,
                  const std::atomic<bool> *stop = nullptr);

    // Drops whatever the peer sent and was not read yet.
    void discardInput();

    // Closes both ends but keeps the link, as when a USB adapter is pulled: the peer's end
    // hangs up and every later read or write here fails. Only from the serving thread.
    void hangUp();

private:
    int masterFd_ = -1;
    int slaveFd_ = -1;
    std::string name_;
    std::string linkPath_;
    std::string slavePath_;
};

} // namespace kmrsim
