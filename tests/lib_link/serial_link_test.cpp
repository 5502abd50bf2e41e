/*
 * Exercises lumavo::CSerialLink through a pseudo-terminal whose slave is the COM port the link
 * opens. Each test writes module bytes on the master with send and reads what the link wrote with
 * receive. A reader thread inside the link assembles incoming bytes into one stored message. Tests
 * wait for it with WaitForMessage, copy it out with CopyMessage and inspect MessageStatus,
 * MessageLength and MessageReady, clearing MessageReady before waiting for each further message.
 * The cases cover raw byte transfer, open and close rules, cutting of overlong messages, body
 * pauses, resynchronising after noise, write stamps, callbacks and hang-ups.
 */
#include "link/serial_link.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

using namespace std::chrono_literals;
using kmrtest::makeFrame;
using kmrtest::makeRawMessage;
using Clock = std::chrono::steady_clock;

namespace {

// Fixture that opens the link on COM1 for each test. pty is declared before link, so link is
// destroyed first and is gone before the pseudo-terminal and its folder are removed.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.PortIndex = 0;
        // Open returns 1 on success and 0 on failure throughout these tests.
        ASSERT_EQ(link.Open(), 1);
    }

    // The stop predicate never asks to stop, so the wait ends only with a stored message, the
    // deadline or a hang-up. As the tests use it, it returns true only in the first case.
    bool waitReady(std::chrono::milliseconds limit = 2000ms) {
        return link.WaitForMessage(
            Clock::now() + limit, [] { return false; }, limit);
    }

    // Copies the stored message into a buffer of the largest message size, then shrinks the buffer
    // to the count CopyMessage reports, so comparisons see only the bytes kept.
    std::vector<uint8_t> stored() {
        std::vector<uint8_t> m(lumavo::kMaxMessageBytes);
        const int n = link.CopyMessage(m.data(), static_cast<int>(m.size()));
        m.resize(static_cast<size_t>(n));
        return m;
    }

    kmrtest::PtyPair pty{0};
    lumavo::CSerialLink link;
};

TEST_F(LinkTest, WritesBytesUntranslated) {
    // Raw mode: carriage return, line feed, XON and XOFF are data.
    const std::vector<uint8_t> bytes{0xAA, 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF, 0x7F, 0x03};
    // Write returns 1 once the bytes went out; the master must then read all nine back unchanged.
    ASSERT_EQ(link.Write(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(pty.receive(bytes.size(), 1000ms), bytes);
}

// A second Open on an open link fails yet leaves it open. After Close, Write refuses with 0, and a
// fresh Open reads frames again.
TEST_F(LinkTest, OpenTwiceFailsAndReopenAfterCloseWorks) {
    EXPECT_EQ(link.Open(), 0);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.Close(), 1);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Write(reinterpret_cast<const uint8_t *>("x"), 1), 0);
    EXPECT_EQ(link.Open(), 1);
    const auto frame = makeFrame("SOFF", {0});
    pty.send(frame);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(stored(), frame);
}

// One cut case: the word count the header announces, the body bytes actually sent, and the length
// the link must store. The lengths fit a 7-byte header plus the body, capped at 20027: 0 words
// with 2 body bytes give 9, and 1 word with 4 gives 11.
struct CutCase {
    const char *name;
    int announcedWords;
    int bodyBytesSent;
    int expectedLength;
};

class LinkCutTest : public LinkTest, public ::testing::WithParamInterface<CutCase> {};

// Even a cut message has status 1. std::equal checks that the stored bytes are the front of what
// was sent.
TEST_P(LinkCutTest, StoresHeaderAndAnnouncedBody) {
    const CutCase &c = GetParam();
    const auto message = makeRawMessage("SIGN", c.announcedWords, c.bodyBytesSent);
    pty.send(message);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(link.MessageStatus.load(), 1);
    ASSERT_EQ(link.MessageLength.load(), c.expectedLength);
    const auto got = stored();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), message.begin()));
}

// 10009 words take 20020 body bytes and reach exactly 20027. 10010 words would need 20022 body
// bytes and 0xFFFF words far more, but both are kept at 20027.
INSTANTIATE_TEST_SUITE_P(Reader, LinkCutTest,
                         ::testing::Values(CutCase{"EmptyBody", 0, 2, 9},
                                           CutCase{"OneWord", 1, 4, 11},
                                           CutCase{"LargestMessage", 10009, 20020, 20027},
                                           CutCase{"OverlongIsCut", 10010, 20022, 20027},
                                           CutCase{"FarOverlongIsCut", 0xFFFF, 20020, 20027}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, CutRemainderIsSkippedAndTheFrameBehindItIsRead) {
    pty.send(makeRawMessage("SIGN", 10010, 20022));
    ASSERT_TRUE(waitReady());
    ASSERT_EQ(link.MessageLength.load(), 20027);
    // After the cut at 20027 bytes, 2 of the 20022 body bytes are still unread. Clearing
    // MessageReady makes the next wait report only a message stored after this point.
    link.MessageReady = 0;
    // The 2 bytes left over do not start a frame: skipped up to the frame behind them.
    const auto ckin = makeFrame("CKIN", {0, 1});
    pty.send(ckin);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(stored(), ckin);
    link.MessageReady = 0;
    const auto next = makeFrame("SNFV", {0});
    pty.send(next);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(stored(), next);
}

// Only 17 of the 107 bytes are sent, so the body stops part-way. The 450 to 1000 ms window
// brackets how long the reader lets a body pause before it stores what it has, with status -6 and
// at least the 7 header bytes.
TEST_F(LinkTest, BodyPausedTooLongIsStoredIncomplete) {
    const auto message = makeRawMessage("RULE", 49, 100);
    const auto start = Clock::now();
    pty.send(std::vector<uint8_t>(message.begin(), message.begin() + 17));
    ASSERT_TRUE(waitReady(1500ms));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 450ms);
    EXPECT_LE(waited, 1000ms);
    EXPECT_EQ(link.MessageStatus.load(), -6);
    EXPECT_EQ(link.MessageReady.load(), 1);
    EXPECT_LT(link.MessageLength.load(), static_cast<int>(message.size()));
    EXPECT_GE(link.MessageLength.load(), 7);

    // The late rest is not a message start; the next real frame is read normally.
    link.MessageReady = 0;
    // The 90 late bytes must not start a message, so nothing is stored within 150 ms.
    pty.send(std::vector<uint8_t>(message.begin() + 17, message.end()));
    EXPECT_FALSE(waitReady(150ms));
    const auto next = makeFrame("CKIN", {0, 1});
    pty.send(next);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(link.MessageStatus.load(), 1);
    EXPECT_EQ(stored(), next);
}

// A 200 ms gap inside the body stays under the pause limit seen in
// BodyPausedTooLongIsStoredIncomplete, so all 107 bytes arrive as one message with status 1.
TEST_F(LinkTest, BodyPausedBrieflyIsStillComplete) {
    const auto message = makeRawMessage("RULE", 49, 100);
    pty.send(std::vector<uint8_t>(message.begin(), message.begin() + 40));
    std::this_thread::sleep_for(200ms);
    pty.send(std::vector<uint8_t>(message.begin() + 40, message.end()));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(link.MessageStatus.load(), 1);
    EXPECT_EQ(stored(), message);
}

TEST_F(LinkTest, WrongStartByteIsSkippedUpToTheNextFrame) {
    // The leading 0x55 is not a start byte. The next 11 bytes are the SOFF frame makeFrame builds,
    // and the last two are trailing noise.
    std::vector<uint8_t> garbage{0x55, 0xAA, 'S', 'O', 'F', 'F', 0, 1, 0, 0, 1, 0x2F, 0x13, 0x0D};
    pty.send(garbage);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(stored(), makeFrame("SOFF", {0}));
    // The noise after it is dropped too; the next frame is read normally.
    link.MessageReady = 0;
    // Nothing may come of the two trailing bytes within 100 ms.
    EXPECT_FALSE(waitReady(100ms));
    const auto frame = makeFrame("CKIN", {0, 1});
    pty.send(frame);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(stored(), frame);
}

// One noise scenario: a name for the trace and the chunks written in turn.
struct NoiseCase {
    const char *name;
    std::vector<std::vector<uint8_t>> chunks; // sent 30 ms apart
};

// Concatenates byte vectors in order, to glue noise and frames into one write.
std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Noise before a frame costs nothing but the noise: the reader takes up again at the next
// 0xAA that starts a word of capital letters.
TEST_F(LinkTest, NoiseBeforeAFrameIsSkipped) {
    // Six words including the status word, so the frame is 7 + 12 + 2 = 21 bytes.
    const auto frame = makeFrame("RULE", {0, 20, 3, 100, 200, 300});
    const std::vector<uint8_t> oneByte{0x55};
    const std::vector<uint8_t> lineBytes{0x0D, 0x0A, 0x11, 0x13, 0x55, 0x00, 0xFF, 0x7E};
    // Both 0xAA bytes here are followed by bytes that are not capital letters, so neither may be
    // taken as a frame start.
    const std::vector<uint8_t> falseStart{0x00, 0xAA, 0x12, 0x34, 0xAA, 0x01};
    const NoiseCase cases[] = {
        {"one byte in the same burst", {Joined({oneByte, frame})}},
        {"one byte, then the frame", {oneByte, frame}},
        {"line-control bytes", {Joined({lineBytes, frame})}},
        {"0xAA without a word", {Joined({falseStart, frame})}},
        {"a false start split from its frame", {falseStart, frame}},
        {"the frame split after the noise",
         {Joined({lineBytes, std::vector<uint8_t>(frame.begin(), frame.begin() + 3)}),
          std::vector<uint8_t>(frame.begin() + 3, frame.end())}},
        {"noise between two frames", {Joined({makeFrame("SOFF", {0}), oneByte, frame})}},
    };
    // Each case must end with exactly the RULE frame stored with status 1, whatever noise or chunk
    // boundaries came before it.
    for (const NoiseCase &c : cases) {
        SCOPED_TRACE(c.name);
        link.MessageReady = 0;
        for (const auto &chunk : c.chunks) {
            pty.send(chunk);
            // The 30 ms gap between chunks makes the split cases reach the reader in pieces rather
            // than in one burst.
            std::this_thread::sleep_for(30ms);
        }
        ASSERT_TRUE(waitReady());
        EXPECT_EQ(link.MessageStatus.load(), 1);
        EXPECT_EQ(stored(), frame);
    }
}

// A reply's stamp tells whether it can answer a write: it must not have begun before it.
TEST_F(LinkTest, AMessageIsStampedByTheWriteBeforeItsFirstByte) {
    // The frame, alone or behind noise, is the reply every case checks. Only where part of the
    // frame itself went out before the write must its stamp fall before the write's serial.
    const auto frame = makeFrame("CKIN", {0, 1});
    const std::vector<uint8_t> noise{0x55, 0x00, 0x12};
    const struct {
        const char *name;
        std::vector<uint8_t> beforeWrite, afterWrite;
        bool answersTheWrite;
    } cases[] = {
        {"all after the write", {}, frame, true},
        {"noise before, the frame after", noise, frame, true},
        {"begun before the write",
         {frame.begin(), frame.begin() + 3},
         {frame.begin() + 3, frame.end()},
         false},
        {"begun before, behind noise",
         Joined({noise, {frame.begin(), frame.begin() + 2}}),
         {frame.begin() + 2, frame.end()},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.MessageReady = 0;
        pty.send(c.beforeWrite);
        // The reader must have read them before the write goes out: they reach the port's
        // queue within the first few milliseconds, and leave it when they are read.
        std::this_thread::sleep_for(20ms);
        const auto deadline = Clock::now() + 2s;
        int waiting = 1;
        // Polls the slave's input queue with FIONREAD until the reader has taken every byte sent
        // so far, or until 2 s pass. The assert then requires the queue to be empty.
        while (ioctl(pty.slave(), FIONREAD, &waiting) == 0 && waiting > 0 &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(waiting, 0);
        const uint8_t command = 0x55;
        uint32_t serial = 0;
        // Write hands back a serial for this write. A message whose stamp has afterWrite at or
        // above it began after the write.
        ASSERT_EQ(link.Write(&command, 1, &serial), 1);
        pty.send(c.afterWrite);
        ASSERT_TRUE(waitReady());
        std::vector<uint8_t> m(lumavo::kMaxMessageBytes);
        lumavo::CSerialLink::MessageStamp stamp;
        m.resize(
            static_cast<size_t>(link.CopyMessage(m.data(), static_cast<int>(m.size()), stamp)));
        EXPECT_EQ(m, frame);
        EXPECT_EQ(stamp.afterWrite >= serial, c.answersTheWrite);
        // Drains the one command byte from the master so it does not mix into the next case.
        pty.receive(1, 200ms);
    }
}

// 6 bytes are fewer than the 7-byte header, so within 150 ms the link neither stores a message nor
// gives up; the rest then completes it normally.
TEST_F(LinkTest, FewerThanAHeaderIsLeftWaiting) {
    const auto frame = makeFrame("CKIN", {0, 1});
    pty.send(std::vector<uint8_t>(frame.begin(), frame.begin() + 6));
    EXPECT_FALSE(waitReady(150ms));
    pty.send(std::vector<uint8_t>(frame.begin() + 6, frame.end()));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(link.MessageStatus.load(), 1);
    EXPECT_EQ(stored(), frame);
}

TEST(LinkOpen, MissingPortFails) {
    kmrtest::PtyPair pty{0}; // COM1 exists, COM4 does not
    lumavo::CSerialLink link;
    link.PortIndex = 3;
    // Open fails on the absent port and the link stays closed. Close on a link that never opened
    // still returns 1.
    EXPECT_EQ(link.Open(), 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Close(), 1);
}

TEST(LinkOpen, BytesBeforeOpenAreNotAMessage) {
    kmrtest::PtyPair pty{0};
    // With raw settings on the slave, the queued frame sits as plain bytes. Only discarding at
    // Open can then keep it from becoming a message.
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &t), 0);
    pty.send(makeFrame("SOFF", {0}));
    std::this_thread::sleep_for(50ms);
    lumavo::CSerialLink link;
    link.PortIndex = 0;
    ASSERT_EQ(link.Open(), 1);
    EXPECT_FALSE(link.WaitForMessage(
        Clock::now() + 200ms, [] { return false; }, 200ms));
}

// Open must switch the port to raw input at 921600 baud, and Close must restore the four flag
// words it found.
TEST(LinkOpen, SettingsAreRestoredAtClose) {
    kmrtest::PtyPair pty{0};
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    lumavo::CSerialLink link;
    link.PortIndex = 0;
    ASSERT_EQ(link.Open(), 1);
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(cfgetospeed(&during), B921600);
    link.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

// Set by RecordCall: the slot it was called with and whether it ran off the test thread.
// g_testThread is set first so that comparison means something.
std::atomic<int> g_calledSlot{-1};
std::atomic<bool> g_calledOnReader{false};
std::thread::id g_testThread;

void RecordCall(int slot) {
    g_calledOnReader = std::this_thread::get_id() != g_testThread;
    g_calledSlot = slot;
}

// With CallbackEnabled at 0, no call may follow a stored message within 20 ms. At 1, the reader
// must call OnMessage with OwnerSlot, which is polled for up to 1 s.
TEST_F(LinkTest, CallbackRunsOnTheReaderOnlyWhenEnabled) {
    g_testThread = std::this_thread::get_id();
    g_calledSlot = -1;
    link.OnMessage = &RecordCall;
    link.OwnerSlot = 7;
    link.CallbackEnabled = 0;
    pty.send(makeFrame("SOFF", {0}));
    ASSERT_TRUE(waitReady());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(g_calledSlot.load(), -1);

    link.MessageReady = 0;
    link.CallbackEnabled = 1;
    pty.send(makeFrame("SOFF", {0}));
    ASSERT_TRUE(waitReady());
    const auto deadline = Clock::now() + 1s;
    while (g_calledSlot.load() == -1 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(g_calledSlot.load(), 7);
    EXPECT_TRUE(g_calledOnReader.load());
}

// SIGN with 5003 words announces 10008 body bytes, but only 3000 of the 10015 bytes are sent. The
// reader is mid-body when Close must return within 200 ms, well before a body pause would end the
// read.
TEST_F(LinkTest, CloseDuringAHalfReceivedBodyIsPrompt) {
    const auto message = makeRawMessage("SIGN", 5003, 10008);
    pty.send(std::vector<uint8_t>(message.begin(), message.begin() + 3000));
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    link.Close();
    EXPECT_LT(Clock::now() - start, 200ms);
    EXPECT_FALSE(link.IsOpen());
}

// After the master closes, 300 ms of sleep must cost the whole process under 100 ms of CPU time; a
// reader looping on the hung-up port would exceed that. Writes then fail with 0, and Close stays
// quick.
TEST_F(LinkTest, VanishedPortFailsWritesWithoutSpinning) {
    pty.closeMaster();
    const std::clock_t cpuStart = std::clock();
    std::this_thread::sleep_for(300ms);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 100.0) << "the reader spins on a hung-up port";
    const uint8_t byte = 0x55;
    EXPECT_EQ(link.Write(&byte, 1), 0);
    const auto start = Clock::now();
    link.Close();
    EXPECT_LT(Clock::now() - start, 200ms);
}

// The master closes 100 ms into a 10 s wait. The wait must end with false within 3 s of that,
// HungUp must turn true, and a second wait must also end at once.
TEST_F(LinkTest, AHangUpEndsAWaitInProgress) {
    EXPECT_FALSE(link.HungUp());
    std::atomic<Clock::time_point> unplugged{Clock::time_point::max()};
    std::thread unplug([&] {
        std::this_thread::sleep_for(100ms);
        unplugged = Clock::now();
        pty.closeMaster();
    });
    EXPECT_FALSE(waitReady(10s));
    const auto ended = Clock::now();
    unplug.join();
    EXPECT_LT(ended - unplugged.load(), 3s) << "not the whole 10 s";
    EXPECT_TRUE(link.HungUp());
    EXPECT_FALSE(waitReady(10s)) << "a later wait ends at once too";
    EXPECT_LT(Clock::now() - ended, 3s);
}

} // namespace
