// PosixSerialPort over memory: reads come from fuzzline, writes go nowhere. The file
// descriptor the reader polls is an eventfd that is readable exactly while bytes wait.
#include "memory_serial_port.h"
#include "link/posix_serial_port.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

struct Line {
    std::mutex mutex;
    std::condition_variable allRead;
    std::vector<uint8_t> bytes;
    size_t next = 0;
    size_t largestRead = 1;
    int looksWithoutRead = 0; // two in a row: the reader waits for bytes that never come
    int fd = -1;
};

Line &TheLine() {
    static Line line;
    return line;
}

// The reader must not poll a readable descriptor with nothing to read: it would spin.
void SetReadable(Line &line, bool readable) {
    uint64_t value = 1;
    if (readable) {
        [[maybe_unused]] ssize_t w = ::write(line.fd, &value, sizeof value);
    } else {
        [[maybe_unused]] ssize_t r = ::read(line.fd, &value, sizeof value);
    }
}

} // namespace

namespace fuzzline {

void Put(const std::vector<uint8_t> &bytes, size_t largestRead) {
    Line &line = TheLine();
    std::lock_guard lock(line.mutex);
    line.bytes = bytes;
    line.next = 0;
    line.looksWithoutRead = 0;
    line.largestRead = std::max<size_t>(1, largestRead);
    if (!bytes.empty())
        SetReadable(line, true);
}

void WaitUntilRead() {
    Line &line = TheLine();
    std::unique_lock lock(line.mutex);
    line.allRead.wait(
        lock, [&line] { return line.next >= line.bytes.size() || line.looksWithoutRead >= 2; });
}

} // namespace fuzzline

namespace lumavo {

bool PosixSerialPort::Open(const std::string &, const LineSettings &) {
    Line &line = TheLine();
    std::lock_guard lock(line.mutex);
    line.bytes.clear();
    line.next = 0;
    line.looksWithoutRead = 0;
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    line.fd = fd_;
    return fd_ >= 0;
}

void PosixSerialPort::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int PosixSerialPort::BytesWaiting() const {
    Line &line = TheLine();
    std::lock_guard lock(line.mutex);
    if (++line.looksWithoutRead >= 2)
        line.allRead.notify_all();
    return static_cast<int>(std::min<size_t>(line.bytes.size() - line.next, 4095));
}

long PosixSerialPort::ReadAvailable(uint8_t *buffer, size_t n) {
    Line &line = TheLine();
    std::lock_guard lock(line.mutex);
    const size_t count = std::min({n, line.largestRead, line.bytes.size() - line.next});
    if (count > 0)
        std::memcpy(buffer, line.bytes.data() + line.next, count);
    line.next += count;
    if (count > 0)
        line.looksWithoutRead = 0;
    if (line.next >= line.bytes.size()) {
        if (count > 0)
            SetReadable(line, false);
        line.allRead.notify_all();
    }
    return static_cast<long>(count);
}

bool PosixSerialPort::Write(const uint8_t *, size_t, std::chrono::milliseconds) {
    return fd_ >= 0;
}

void PosixSerialPort::Purge() {
    Line &line = TheLine();
    std::lock_guard lock(line.mutex);
    line.next = line.bytes.size();
    line.allRead.notify_all();
}

void PosixSerialPort::SetDtr(bool) {}

} // namespace lumavo
