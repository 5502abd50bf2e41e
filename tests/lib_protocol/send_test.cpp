/*
 * Tests SendCommand and SendScanRequest on a ProtocolSlot that binds a slot number, job state,
 * CSerialLink, settings, handlers, parse mutex and reporter, with a pseudo-terminal standing in
 * for the port. answerAfter plays the module on a second thread: it waits for a command, then
 * replies after a delay. The cases pin down the return codes -5, -6 and -7, how quickly replies
 * and stops are acted on, and the clamping of TimeoutFactor.
 */
#include "link/serial_link.h"
#include "protocol/frame.h"
#include "protocol/send.h"
#include "pty_pair.h"
#include "slots/dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Handlers that ignore their input and return 0.
struct NoHandlers final : lumavo::ReplyHandlers {
    int OnSampleBlock(int, const uint8_t *, int) override { return 0; }
    int OnCalibrationPage(const uint8_t *, int) override { return 0; }
    void OnIdentity(const uint8_t *, int) override {}
    void StoreLogCount(int) override {}
    int OnLogBlock(const uint8_t *, int) override { return 0; }
};

class SendTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 2;
    void SetUp() override {
        link.PortIndex = 0;
        ASSERT_EQ(link.Open(), 1);
        job.StopFlag = 0;
    }
    // Plays the module: answers the next frame after a delay.
    std::thread answerAfter(std::chrono::milliseconds delay, std::vector<uint8_t> reply) {
        // Waits up to 2 s for 11 bytes, the size of a simple command, and replies only if
        // something arrived, so a send that never went out gets no answer.
        return std::thread([this, delay, reply] {
            auto got = pty.receive(11, 2000ms);
            std::this_thread::sleep_for(delay);
            if (!got.empty())
                pty.send(reply);
        });
    }

    // pty comes before link, so the link is destroyed before the pseudo-terminal. slot is declared
    // after everything it refers to, so all of them are built before it.
    kmrtest::PtyPair pty{0};
    lumavo::CSerialLink link;
    lumavo::JobState job;
    lumavo::ScanSettings settings;
    NoHandlers handlers;
    std::mutex parseMutex;
    lumavo::LibrarySettings library;
    lumavo::HostReporter reporter{library};
    lumavo::ProtocolSlot slot{kSlot, job, link, settings, handlers, parseMutex, reporter};
    // An 11-byte simple command used as the frame sent in each test.
    const lumavo::CommandFrame soff = lumavo::BuildSimpleCommand("SOFF");
};

// On a closed link SendCommand gives -5 and clears MessageReady, and SendScanRequest gives 0.
TEST_F(SendTest, ClosedLinkGivesMinusFiveAndClearsReady) {
    link.Close();
    link.MessageReady = 1;
    EXPECT_EQ(lumavo::SendCommand(slot, soff.data(), soff.length, 1), -5);
    EXPECT_EQ(link.MessageReady.load(), 0);
    EXPECT_EQ(lumavo::SendScanRequest(slot, soff.data(), soff.length), 0);
}

TEST_F(SendTest, WithoutWaitingTheFrameGoesOutOnce) {
    // With the wait flag at 0, SendCommand returns 1 at once and records the slot as OwnerSlot.
    // Asking for up to 100 bytes shows that only the 11 went out.
    EXPECT_EQ(lumavo::SendCommand(slot, soff.data(), soff.length, 0), 1);
    EXPECT_EQ(link.OwnerSlot.load(), kSlot);
    EXPECT_EQ(pty.receive(100, 300ms), std::vector<uint8_t>(soff.data(), soff.data() + 11));
}

TEST_F(SendTest, ReplyIsActedOnAsSoonAsItIsStored) {
    auto module = answerAfter(5ms, kmrtest::makeFrame("SOFF", {0}));
    const auto start = Clock::now();
    EXPECT_EQ(lumavo::SendCommand(slot, soff.data(), soff.length, 1), 1);
    // The design's 100 ms poll would make this at least 100 ms.
    EXPECT_LT(Clock::now() - start, 90ms);
    module.join();
}

TEST_F(SendTest, IncompleteReplyGivesMinusSix) {
    // 20 words announce 42 body bytes, but only 10 come, so the send must give -6 within 1.5 s.
    auto reply = kmrtest::makeRawMessage("SOFF", 20, 10); // 42 body bytes announced
    auto module = answerAfter(0ms, reply);
    const auto start = Clock::now();
    EXPECT_EQ(lumavo::SendCommand(slot, soff.data(), soff.length, 1), -6);
    EXPECT_LT(Clock::now() - start, 1500ms);
    module.join();
}

TEST_F(SendTest, WriteToAVanishedPortGivesMinusSeven) {
    pty.closeMaster();
    // The pause lets the hang-up reach the link before the write, which then fails with -7.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(lumavo::SendCommand(slot, soff.data(), soff.length, 1), -7);
    EXPECT_EQ(lumavo::SendScanRequest(slot, soff.data(), soff.length), 0);
}

TEST_F(SendTest, ScanRequestEndsWithinMillisecondsOfStop) {
    // Carries the stop time across threads as a raw clock count.
    std::atomic<Clock::rep> stoppedAt{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stoppedAt = Clock::now().time_since_epoch().count();
        job.StopFlag = 1;
    });
    EXPECT_EQ(lumavo::SendScanRequest(slot, soff.data(), soff.length), 0);
    const auto returnedAt = Clock::now();
    stopper.join();
    const auto afterStop = returnedAt - Clock::time_point(Clock::duration(stoppedAt.load()));
    // About 1 ms by design; the margin is for a loaded machine.
    EXPECT_LT(afterStop, 25ms);
}

TEST_F(SendTest, ScanRequestClampsTheTimeoutFactorAndTakesTheReply) {
    // A factor of 80 is cut to 50, and the REFC reply ends the request with 1 well under 90 ms.
    settings.TimeoutFactor = 80;
    auto module = answerAfter(2ms, kmrtest::makeFrame("REFC", {0, 0, 0}));
    const auto start = Clock::now();
    EXPECT_EQ(lumavo::SendScanRequest(slot, soff.data(), soff.length), 1);
    EXPECT_LT(Clock::now() - start, 90ms);
    EXPECT_EQ(settings.TimeoutFactor.load(), 50);
    module.join();

    settings.TimeoutFactor = 50;
    job.StopFlag = 1; // already stopped: no wait at all
    const auto again = Clock::now();
    EXPECT_EQ(lumavo::SendScanRequest(slot, soff.data(), soff.length), 0);
    EXPECT_LT(Clock::now() - again, 50ms);
}

TEST_F(SendTest, ScanRequestWithIncompleteReplyGivesZero) {
    auto module = answerAfter(0ms, kmrtest::makeRawMessage("SIGN", 100, 20));
    // 100 announced words with 20 body bytes leave the link at -6 and the scan request at 0.
    EXPECT_EQ(lumavo::SendScanRequest(slot, soff.data(), soff.length), 0);
    EXPECT_EQ(link.MessageStatus.load(), -6);
    module.join();
}

} // namespace
