// One serial device on POSIX termios: raw 8N1 (or as configured), exclusive, no
// controlling terminal, non-blocking reads. The settings found at open are put back
// at close.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace lumavo {

struct LineSettings {
    uint32_t baudRate = 921600;
    uint8_t byteSize = 8;
    uint8_t parity = 0;   // 0 none, 1 odd, 2 even
    uint8_t stopBits = 0; // 0 one stop bit, 2 two
    int32_t flowControl = 0;
};

class PosixSerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() { Close(); }
    PosixSerialPort(const PosixSerialPort &) = delete;
    PosixSerialPort &operator=(const PosixSerialPort &) = delete;

    // False when the device is missing, busy, not a terminal or refuses the settings.
    bool Open(const std::string &path, const LineSettings &settings);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Bytes in the input queue (Linux reports at most 4095 of them).
    int BytesWaiting() const;
    // Reads what is there, up to n bytes, without waiting: the count read, 0 when
    // nothing is waiting, -1 on a device error (e.g. the other end vanished).
    long ReadAvailable(uint8_t *buffer, size_t n);
    // Writes all bytes, waiting for room in the output queue until the time-out.
    bool Write(const uint8_t *data, size_t n, std::chrono::milliseconds timeout);
    void Purge();
    void SetDtr(bool on);

private:
    int fd_ = -1;
    termios saved_{};
    bool haveSaved_ = false;
};

} // namespace lumavo
