// The serial link to one analyzer module: opens COM(PortIndex + 1), writes frames, and
// runs a reader thread that cuts the incoming bytes into messages by the frame header,
// stores the last one, raises MessageReady and, when enabled, calls OnMessage.
#pragma once

#include "link/frame_assembler.h"
#include "link/frame_limits.h"
#include "link/posix_serial_port.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace lumavo {

class CSerialLink {
public:
    using MessageHandler = void (*)(int slot);

    CSerialLink() = default;
    ~CSerialLink();
    CSerialLink(const CSerialLink &) = delete;
    CSerialLink &operator=(const CSerialLink &) = delete;

    // 1 when the port is open and its reader runs, 0 when it is missing or busy, cannot
    // be configured, or the link is open already.
    int Open();
    // Stops the reader, restores the port's settings, drops DTR. Always 1. A reader held
    // in a host's box past 2 s (or closing its link from inside one) is left to end on its
    // own once the box closes: it touches the link no more, and is joined later.
    int Close();
    // 1 when all bytes were written, 0 when the link is closed or the write failed.
    // serial (when given) receives the write's number: a message whose stamp is below it
    // began before this write went out, so it cannot be the answer to it.
    int Write(const uint8_t *bytes, int length, uint32_t *serial = nullptr);
    bool IsOpen() const { return open_.load(); }
    // The other end went away (a pulled adapter, a closed pty): set by the reader, cleared
    // by the next Open. Waits for a message end when it is set.
    bool HungUp() const { return hungUp_.load(); }
    // True while the reader of the current open runs OnMessage, where a host's box may
    // hold it for long.
    bool InCallback() const {
        const uint32_t g = callbackGeneration_.load();
        return g != 0 && g == generation_.load();
    }

    // Copies the stored message (at most capacity bytes) and gives its length.
    int CopyMessage(uint8_t *out, int capacity) const;
    // The same, with the message's number (counted from 1 as messages are stored) and the
    // number of the last write begun before the message's first bytes were read.
    struct MessageStamp {
        uint32_t serial = 0;
        uint32_t afterWrite = 0;
        bool complete = false; // false: the body stopped coming (MessageStatus -6)
    };
    int CopyMessage(uint8_t *out, int capacity, MessageStamp &stamp) const;
    uint32_t StoredMessages() const { return messageSerial_.load(); }

    // Waits until a message is stored (MessageReady = 1), the deadline passes or the link
    // hangs up, testing `abort` at least every `slice`. True when a message is ready.
    template <class Abort>
    bool WaitForMessage(std::chrono::steady_clock::time_point deadline, Abort abort,
                        std::chrono::milliseconds slice) {
        std::unique_lock lock(messageMutex_);
        while (MessageReady.load() == 0) {
            if (abort() || hungUp_.load())
                return false;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            const auto next = now + slice < deadline ? now + slice : deadline;
            messageStored_.wait_until(lock, next);
        }
        return true;
    }

    // Port settings, copied in by the slot before each open.
    std::atomic<int32_t> PortIndex{-1};
    LineSettings Settings{};
    uint8_t EventChar = 0x0D;

    std::atomic<int32_t> OwnerSlot{0};
    std::atomic<int32_t> MessageStatus{0}; // 1 complete, -6 body timed out
    std::atomic<int32_t> MessageReady{0};
    std::atomic<int32_t> MessageLength{0};
    std::atomic<int32_t> CallbackEnabled{1};
    std::atomic<MessageHandler> OnMessage{nullptr};

private:
    struct Reader {
        std::thread thread;
        std::future<void> ended; // ready once the thread touches the link no more
    };
    // A reader's own, on its stack (a reader an older open left behind keeps its own).
    struct Incoming {
        FrameAssembler frames;
        std::array<uint8_t, kBodyChunkBytes> read{};
        // Per read still holding bytes: its first byte's position and the last write begun
        // before it, so a message is stamped by the read that brought its first byte.
        struct ReadMark {
            uint64_t from;
            uint32_t afterWrite;
        };
        std::deque<ReadMark> reads;
        // The body in progress gives up unless kBodyChunkBytes more come by then.
        uint64_t bodyStart = 0;
        int bodyAtDeadline = -1;
        std::chrono::steady_clock::time_point bodyDeadline{};
    };

    void ReaderMain(std::promise<void> drained, std::promise<void> ended, uint32_t generation);
    // The reader of this generation should go on: the link is open and was not reopened.
    bool Running(uint32_t generation) const {
        return open_.load() && generation_.load() == generation;
    }
    void DrainInput(Incoming &in);
    // Reads what is waiting into the assembler: the count read, 0 or -1 as the port's.
    long ReadInto(Incoming &in);
    // Stores and hands on every message the assembler holds whole, while the link runs.
    void DeliverMessages(Incoming &in, uint32_t generation);
    void Deliver(Incoming &in, const FrameAssembler::Message &message, uint32_t generation);
    // Renews the deadline of the body in progress as its chunks come.
    static void TrackBody(Incoming &in);
    // Waits for input or for the stop signal. False when the link is closing.
    bool WaitReadable(int timeoutMs, bool watchPort);
    void StoreMessage(const uint8_t *bytes, int length, bool timedOut, uint32_t afterWrite);
    void MarkHungUp();
    // Joins the readers earlier closes left behind that have ended by now (or by deadline).
    void ReapRetired(std::chrono::steady_clock::time_point deadline);

    PosixSerialPort port_;
    std::mutex writeMutex_;   // one writer at a time; Close waits for it before the fd goes
    std::mutex readersMutex_; // reader_ and retired_
    Reader reader_;
    std::vector<Reader> retired_;
    std::atomic<bool> open_{false};
    std::atomic<uint32_t> generation_{0}; // one per Open: a retired reader knows it is one
    std::atomic<bool> hungUp_{false};
    std::atomic<uint32_t> callbackGeneration_{0}; // the reader's generation while in OnMessage
    int stopFd_ = -1;
    std::atomic<uint32_t> writeSerial_{0};
    std::atomic<uint32_t> messageSerial_{0};
    MessageStamp stamp_{}; // of message_, under messageMutex_

    mutable std::mutex messageMutex_;
    std::condition_variable messageStored_;
    std::array<uint8_t, kMaxMessageBytes> message_{};
};

} // namespace lumavo
