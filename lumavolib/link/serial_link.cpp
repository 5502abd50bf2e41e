#include "link/serial_link.h"

#include "comport/com_path.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumavo {

namespace {

using Clock = std::chrono::steady_clock;

// The design writes with a 10 s total time-out.
constexpr std::chrono::milliseconds kWriteTimeout{10000};
// A port whose other end went away reports "hang-up" without data; look again this late.
constexpr int kHangUpRetryMs = 10;
// Fewer than a header's bytes waiting: look again after this long.
constexpr int kPartialHeaderRetryMs = 1;

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

int CSerialLink::Open() {
    EventChar = 0x0D;
    if (open_.load())
        return 0;
    {
        std::lock_guard lock(writeMutex_);
        if (!port_.Open(kmr::comPortPathForIndex(PortIndex.load()), Settings))
            return 0;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
        Close();
        return 0;
    }
    open_ = true; // before the reader starts: it must find the link open
    std::promise<void> drained;
    std::future<void> drainedFuture = drained.get_future();
    try {
        reader_ = std::thread(&CSerialLink::ReaderMain, this, std::move(drained));
    } catch (...) {
        open_ = false;
        Close();
        return 0;
    }
    // Only once the reader has dropped what came before it may a command go out;
    // otherwise its drain could swallow the first reply.
    drainedFuture.wait();
    std::lock_guard lock(writeMutex_);
    port_.SetDtr(true);
    return 1;
}

int CSerialLink::Close() {
    if (open_.exchange(false) && stopFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(stopFd_, &one, sizeof one);
    }
    if (reader_.joinable()) {
        if (reader_.get_id() == std::this_thread::get_id())
            reader_.detach(); // closed from OnMessage: the reader ends when it returns
        else
            reader_.join();
    }
    {
        std::lock_guard lock(writeMutex_);
        port_.Close();
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
    return 1;
}

int CSerialLink::Write(const uint8_t *bytes, int length, uint32_t *serial) {
    if (!open_.load() || length < 0 || (bytes == nullptr && length > 0))
        return 0;
    std::lock_guard lock(writeMutex_);
    if (!port_.IsOpen())
        return 0;
    // Counted before the first byte leaves: an answer cannot start before its command.
    const uint32_t number = writeSerial_.fetch_add(1) + 1;
    if (serial != nullptr)
        *serial = number;
    return port_.Write(bytes, static_cast<size_t>(length), kWriteTimeout) ? 1 : 0;
}

int CSerialLink::CopyMessage(uint8_t *out, int capacity) const {
    MessageStamp ignored;
    return CopyMessage(out, capacity, ignored);
}

int CSerialLink::CopyMessage(uint8_t *out, int capacity, MessageStamp &stamp) const {
    std::lock_guard lock(messageMutex_);
    stamp = stamp_;
    const int length = MessageLength.load();
    const int n = length < capacity ? length : capacity;
    if (n > 0)
        std::memcpy(out, message_.data(), static_cast<size_t>(n));
    return length;
}

bool CSerialLink::WaitReadable(int timeoutMs, bool watchPort) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {port_.Fd(), POLLIN, 0}};
    const int count = watchPort ? 2 : 1;
    while (true) {
        const int r = poll(fds, static_cast<nfds_t>(count), timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        break;
    }
    if ((fds[0].revents & POLLIN) != 0 || !open_.load())
        return false;
    // The other end hung up and nothing is left to read: do not spin on it.
    if (watchPort && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        port_.BytesWaiting() == 0) {
        pollfd stop{stopFd_, POLLIN, 0};
        poll(&stop, 1, kHangUpRetryMs);
    }
    return open_.load();
}

void CSerialLink::ReaderMain(std::promise<void> drained) {
    pthread_setname_np(pthread_self(), "lumavo-reader"); // findable in ps and debuggers
    DrainInput();
    drained.set_value();
    while (open_.load()) {
        const int waiting = port_.BytesWaiting();
        if (waiting >= kFrameHeaderBytes) {
            ReceiveMessage();
        } else if (!WaitReadable(waiting == 0 ? -1 : kPartialHeaderRetryMs, waiting == 0)) {
            break;
        }
    }
}

// Whatever came in before the reader started is not a reply to anything we sent.
void CSerialLink::DrainInput() {
    constexpr int kDrainLimit = 30720;
    int dropped = 0;
    while (dropped < kDrainLimit) {
        const long got = port_.ReadAvailable(incoming_.data(), incoming_.size());
        if (got <= 0)
            break;
        dropped += static_cast<int>(got);
    }
}

void CSerialLink::DropWaitingBytes() {
    uint8_t scratch[4096];
    while (port_.ReadAvailable(scratch, sizeof scratch) > 0) {
    }
}

void CSerialLink::ReceiveMessage() {
    uint8_t *buffer = incoming_.data();
    if (port_.ReadAvailable(buffer, kFrameHeaderBytes) != kFrameHeaderBytes) {
        DropWaitingBytes();
        return;
    }
    if (buffer[0] != kFrameStart) {
        DropWaitingBytes(); // out of step: wait for the next message start
        return;
    }
    incomingAfterWrite_ = writeSerial_.load();
    const int body = AnnouncedBodyBytes(buffer);
    int received = 0;
    bool timedOut = false;
    while (received < body && !timedOut) {
        const int chunkEnd = received + std::min(body - received, kBodyChunkBytes);
        const auto deadline = Clock::now() + kBodyChunkTimeout;
        while (received < chunkEnd) {
            const long got = port_.ReadAvailable(buffer + kFrameHeaderBytes + received,
                                                 static_cast<size_t>(chunkEnd - received));
            if (got > 0) {
                received += static_cast<int>(got);
                continue;
            }
            const int left = MillisecondsUntil(deadline);
            if (left == 0) {
                timedOut = true;
                break;
            }
            if (!WaitReadable(left, got == 0))
                return; // closing: the partial message is not a reply anyone waits for
        }
    }
    StoreMessage(kFrameHeaderBytes + received, timedOut);
    if (CallbackEnabled.load() != 0) {
        if (MessageHandler handler = OnMessage.load())
            handler(OwnerSlot.load());
    }
}

void CSerialLink::StoreMessage(int length, bool timedOut) {
    {
        std::lock_guard lock(messageMutex_);
        std::memcpy(message_.data(), incoming_.data(), static_cast<size_t>(length));
        MessageLength = length;
        stamp_.serial = messageSerial_.fetch_add(1) + 1;
        stamp_.afterWrite = incomingAfterWrite_;
        stamp_.complete = !timedOut;
        MessageStatus = timedOut ? -6 : 1;
        MessageReady = 1;
    }
    messageStored_.notify_all();
}

} // namespace lumavo
