// The serial link to one analyzer module: opens COM(PortIndex + 1), writes frames, and
// runs a reader thread that cuts the incoming bytes into messages by the frame header,
// stores the last one, raises MessageReady and, when enabled, calls OnMessage.
#pragma once

#include "link/frame_limits.h"
#include "link/posix_serial_port.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

namespace lumavo {

class CSerialLink {
public:
    using MessageHandler = void (*)(int slot);

    CSerialLink() = default;
    ~CSerialLink() { Close(); }
    CSerialLink(const CSerialLink &) = delete;
    CSerialLink &operator=(const CSerialLink &) = delete;

    // 1 when the port is open and its reader runs, 0 when it is missing or busy, cannot
    // be configured, or the link is open already.
    int Open();
    // Stops and joins the reader, restores the port's settings, drops DTR. Always 1.
    int Close();
    // 1 when all bytes were written, 0 when the link is closed or the write failed.
    // serial (when given) receives the write's number: a message whose stamp is below it
    // began before this write went out, so it cannot be the answer to it.
    int Write(const uint8_t *bytes, int length, uint32_t *serial = nullptr);
    bool IsOpen() const { return open_.load(); }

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

    // Waits until a message is stored (MessageReady = 1) or the deadline passes,
    // testing `abort` at least every `slice`. True when a message is ready.
    template <class Abort>
    bool WaitForMessage(std::chrono::steady_clock::time_point deadline, Abort abort,
                        std::chrono::milliseconds slice) {
        std::unique_lock lock(messageMutex_);
        while (MessageReady.load() == 0) {
            if (abort())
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
    void ReaderMain(std::promise<void> drained);
    void DrainInput();
    void ReceiveMessage();
    void DropWaitingBytes();
    // Waits for input or for the stop signal. False when the link is closing.
    bool WaitReadable(int timeoutMs, bool watchPort);
    void StoreMessage(int length, bool timedOut);

    PosixSerialPort port_;
    std::mutex writeMutex_; // one writer at a time; Close waits for it before the fd goes
    std::thread reader_;
    std::atomic<bool> open_{false};
    int stopFd_ = -1;
    std::atomic<uint32_t> writeSerial_{0};
    std::atomic<uint32_t> messageSerial_{0};
    uint32_t incomingAfterWrite_ = 0; // the reader's own
    MessageStamp stamp_{};            // of message_, under messageMutex_

    mutable std::mutex messageMutex_;
    std::condition_variable messageStored_;
    std::array<uint8_t, kMaxMessageBytes> message_{};
    std::array<uint8_t, kMaxMessageBytes> incoming_{}; // the reader's own
};

} // namespace lumavo
