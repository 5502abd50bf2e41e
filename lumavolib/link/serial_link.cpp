#include "link/serial_link.h"

#include "base/result_codes.h"
#include "comport/com_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <iterator>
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
// The design bounds a close's wait for its reader at 2 s.
constexpr std::chrono::milliseconds kReaderStopWait{2000};

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

CSerialLink::~CSerialLink() {
    Close();
    // No reader may outlive the library: wait for the ones a close had to leave behind.
    std::lock_guard lock(readersMutex_);
    for (Reader &r : retired_) {
        if (r.thread.get_id() == std::this_thread::get_id())
            r.thread.detach();
        else if (r.thread.joinable())
            r.thread.join();
    }
    retired_.clear();
}

int CSerialLink::Open() {
    EventChar = 0x0D;
    if (open_.load())
        return 0;
    ReapRetired(Clock::now());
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
    hungUp_ = false;
    const uint32_t generation = generation_.fetch_add(1) + 1;
    open_ = true; // before the reader starts: it must find the link open
    std::promise<void> drained;
    std::future<void> drainedFuture = drained.get_future();
    std::promise<void> ended;
    std::future<void> endedFuture = ended.get_future();
    try {
        std::lock_guard lock(readersMutex_);
        reader_.thread = std::thread(&CSerialLink::ReaderMain, this, std::move(drained),
                                     std::move(ended), generation);
        reader_.ended = std::move(endedFuture);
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
    {
        // A reader's box may close the link while another thread does: one signals and
        // closes, under the lock.
        std::lock_guard lock(writeMutex_);
        if (open_.exchange(false) && stopFd_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t w = ::write(stopFd_, &one, sizeof one);
        }
    }
    Reader reader;
    {
        std::lock_guard lock(readersMutex_);
        reader = std::move(reader_);
        reader_ = Reader{};
    }
    const auto deadline = Clock::now() + kReaderStopWait;
    if (reader.thread.joinable()) {
        // Closed from OnMessage, or the reader sits in a box: it ends when that returns.
        const bool ownThread = reader.thread.get_id() == std::this_thread::get_id();
        const bool held =
            ownThread ||
            (reader.ended.wait_until(deadline) != std::future_status::ready && InCallback());
        if (held) {
            std::lock_guard lock(readersMutex_);
            retired_.push_back(std::move(reader));
        } else {
            reader.thread.join(); // ended, or only slow: nothing else can hold it
        }
    }
    {
        std::lock_guard lock(writeMutex_);
        port_.Close();
        if (stopFd_ >= 0) {
            ::close(stopFd_);
            stopFd_ = -1;
        }
    }
    ReapRetired(Clock::now());
    return 1;
}

void CSerialLink::ReapRetired(Clock::time_point deadline) {
    std::lock_guard lock(readersMutex_);
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (it->thread.get_id() != std::this_thread::get_id() &&
            it->ended.wait_until(deadline) == std::future_status::ready) {
            it->thread.join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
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

void CSerialLink::MarkHungUp() {
    if (hungUp_.exchange(true))
        return;
    { // under the lock, so that a waiter between its test and its wait still hears it
        std::lock_guard lock(messageMutex_);
    }
    messageStored_.notify_all();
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
    // The other end hung up and nothing is left to read: no reply can come any more, so
    // waits end now; and the reader must not spin on it.
    if (watchPort && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        port_.BytesWaiting() == 0) {
        MarkHungUp();
        pollfd stop{stopFd_, POLLIN, 0};
        poll(&stop, 1, kHangUpRetryMs);
    }
    return open_.load();
}

void CSerialLink::ReaderMain(std::promise<void> drained, std::promise<void> ended,
                             uint32_t generation) {
    pthread_setname_np(pthread_self(), "lumavo-reader"); // findable in ps and debuggers
    Incoming in;
    DrainInput(in);
    drained.set_value();
    while (Running(generation)) {
        const long got = ReadInto(in);
        if (got > 0) {
            DeliverMessages(in, generation);
            continue;
        }
        if (got < 0) {
            MarkHungUp();
            in.frames.Clear(); // half a message from a vanished module answers nothing
        }
        int waitMs = -1;
        if (in.frames.BodyHeld() >= 0) {
            waitMs = MillisecondsUntil(in.bodyDeadline);
            if (waitMs == 0) {
                if (const auto partial = in.frames.GiveUp())
                    Deliver(in, *partial, generation);
                continue;
            }
        }
        if (!WaitReadable(waitMs, true))
            break; // closing: a partial message is not a reply to anything
        if (hungUp_.load() && in.frames.FirstHeld() != in.frames.Fed())
            in.frames.Clear();
    }
    ended.set_value();
}

// Whatever came in before the reader started is not a reply to anything we sent.
void CSerialLink::DrainInput(Incoming &in) {
    constexpr int kDrainLimit = 30720;
    int dropped = 0;
    while (dropped < kDrainLimit) {
        const long got = port_.ReadAvailable(in.read.data(), in.read.size());
        if (got <= 0)
            break;
        dropped += static_cast<int>(got);
    }
}

long CSerialLink::ReadInto(Incoming &in) {
    const long got = port_.ReadAvailable(in.read.data(), in.read.size());
    // Taken after the read: a write begun while this thread was between a count and the
    // read may already be answered by what the read took, and that answer must not look
    // older than its command.
    const uint32_t afterWrite = writeSerial_.load();
    if (got > 0) {
        in.reads.push_back({in.frames.Fed(), afterWrite});
        in.frames.Feed(in.read.data(), static_cast<size_t>(got));
    }
    return got;
}

void CSerialLink::DeliverMessages(Incoming &in, uint32_t generation) {
    while (Running(generation)) {
        const auto message = in.frames.Next();
        if (!message)
            break;
        Deliver(in, *message, generation);
    }
    while (in.reads.size() > 1 && in.reads[1].from <= in.frames.FirstHeld())
        in.reads.pop_front();
    TrackBody(in);
}

void CSerialLink::TrackBody(Incoming &in) {
    const int held = in.frames.BodyHeld();
    if (held < 0)
        return;
    if (in.frames.FirstHeld() != in.bodyStart || in.bodyAtDeadline < 0 ||
        held >= in.bodyAtDeadline + kBodyChunkBytes) {
        in.bodyStart = in.frames.FirstHeld();
        in.bodyAtDeadline = held;
        in.bodyDeadline = Clock::now() + kBodyChunkTimeout;
    }
}

void CSerialLink::Deliver(Incoming &in, const FrameAssembler::Message &message,
                          uint32_t generation) {
    const auto read = std::upper_bound(
        in.reads.begin(), in.reads.end(), message.start,
        [](uint64_t start, const Incoming::ReadMark &r) { return start < r.from; });
    const uint32_t afterWrite = read == in.reads.begin() ? 0 : std::prev(read)->afterWrite;
    StoreMessage(message.bytes, message.length, !message.complete, afterWrite);
    // A closing link's parser may already belong to a new owner of the slot.
    if (CallbackEnabled.load() != 0 && Running(generation)) {
        if (MessageHandler handler = OnMessage.load()) {
            callbackGeneration_ = generation;
            handler(OwnerSlot.load());
            uint32_t mine = generation; // a newer reader may be inside its own by now
            callbackGeneration_.compare_exchange_strong(mine, 0);
        }
    }
}

void CSerialLink::StoreMessage(const uint8_t *bytes, int length, bool timedOut,
                               uint32_t afterWrite) {
    {
        std::lock_guard lock(messageMutex_);
        std::memcpy(message_.data(), bytes, static_cast<size_t>(length));
        MessageLength = length;
        stamp_.serial = messageSerial_.fetch_add(1) + 1;
        stamp_.afterWrite = afterWrite;
        stamp_.complete = !timedOut;
        MessageStatus = timedOut ? kNoReply : kOk;
        MessageReady = 1;
    }
    messageStored_.notify_all();
}

} // namespace lumavo
