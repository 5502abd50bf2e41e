// Exchanges with a simulated module through the exports: raw frames, laser input,
// connection and module information, and the module's faults.
#include "lumavo.h"
#include "raw_port.h"
#include "sim_process.h"
#include "so_fixture.h"
#include "so_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Thin wrappers over the raw transmit and receive exports, on top of the shared library fixture.
class Exchange : public sotest::LibraryTest {
protected:
    // Takes the frame by value so a temporary from ModuleFrame can be passed directly; the default
    // wait of 1 makes the call return after the reply, unlike the wait-0 call below.
    static int Tx(int handle, std::vector<uint8_t> frame, int wait = 1) {
        return KVR_Lumavo::Lumavo_TxData(handle, frame.data(), static_cast<int>(frame.size()),
                                         wait);
    }
    static std::vector<uint8_t> Rx(int handle) {
        std::vector<char> buffer(20027);
        // Starts at -1 so a receive that never sets the length yields an empty vector rather than
        // a slice of the buffer.
        int length = -1;
        EXPECT_EQ(KVR_Lumavo::Lumavo_RxData(handle, buffer.data(), &length), 1);
        if (length < 0)
            return {};
        return {buffer.begin(), buffer.begin() + length};
    }
};

TEST_F(Exchange, RawFramesGoOutAndTheirRepliesComeBack) {
    kmrtest::SimProcess sim({"--no-laser"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    EXPECT_EQ(Tx(h, kmrtest::ModuleFrame("SOFF", {0})), 1);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(h), 1);
    // The simulator answers SOFF with a frame equal to the one sent, so the whole reply is
    // compared byte for byte.
    EXPECT_EQ(Rx(h), kmrtest::ModuleFrame("SOFF", {0}));
    // A negative length is never a write size.
    std::vector<uint8_t> soff = kmrtest::ModuleFrame("SOFF", {0});
    EXPECT_EQ(KVR_Lumavo::Lumavo_TxData(h, soff.data(), -1, 1), -7);

    // An unknown command comes back with a non-zero status.
    EXPECT_EQ(Tx(h, kmrtest::ModuleFrame("ABCD", {1, 2})), 1);
    const auto echo = Rx(h);
    // The checks read byte 0 as 0xAA, bytes 1-4 as the command word and bytes 7-8 as a status, so
    // at least 9 bytes are needed to reach echo[8].
    ASSERT_GE(echo.size(), 9u);
    EXPECT_EQ(std::string(echo.begin() + 1, echo.begin() + 5), "ABCD");
    // The status is assembled high byte first; any non-zero value passes.
    EXPECT_NE(echo[7] << 8 | echo[8], 0);

    // Without waiting the export returns at once; the reply is stored when it comes.
    EXPECT_EQ(Tx(h, kmrtest::ModuleFrame("CKIN", {0}), 0), 1);
    // With wait 0 the send returns before the reply, so readiness is polled every 1 ms for up to 1
    // s.
    const auto deadline = Clock::now() + 1s;
    while (KVR_Lumavo::Lumavo_Is_RxData_Ready(h) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(h), 1);
    const auto ckin = Rx(h);
    ASSERT_GE(ckin.size(), 5u);
    EXPECT_EQ(std::string(ckin.begin() + 1, ckin.begin() + 5), "CKIN");
}

TEST_F(Exchange, AReplyIsActedOnAsSoonAsItIsStored) {
    kmrtest::SimProcess sim({"--no-laser"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    std::vector<double> ms;
    // Times 21 round trips and checks the median after sorting (index 10), so a few slow exchanges
    // caused by scheduling cannot fail the test.
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        ASSERT_EQ(Tx(h, kmrtest::ModuleFrame("SOFF", {0})), 1);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // A 100 ms poll would put every exchange at 100 ms or more.
    EXPECT_LT(ms[ms.size() / 2], 20.0);
}

TEST_F(Exchange, LaserInputOnAndOff) {
    {
        // The inner scope ends this simulator before the dark one takes the same port; the release
        // comes first so the library holds no link to it.
        kmrtest::SimProcess sim({"--no-laser"});
        ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
        EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1001), 1);
        EXPECT_TRUE(sotest::Boxes().empty());
        Lumavo_Release_All();
    }
    kmrtest::SimProcess dark({"--no-laser", "--no-light"});
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1001), -8);
    // Boxes are recorded as title and text joined by '|'.
    EXPECT_EQ(sotest::Boxes(), std::vector<std::string>{"Lumavo Error|Lumavo TLS is OFF"});
    // After Initialize_Lib(0) the same -8 must come with no box, which is the contrast this test
    // checks.
    Lumavo_Initialize_Lib(0);
    sotest::ClearBoxes();
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1001), -8);
    EXPECT_TRUE(sotest::Boxes().empty());
}

TEST_F(Exchange, InfoNeedsAConnectionAndSendsNothingWithout) {
    kmrtest::SimProcess sim({"--no-laser", "--trace", "--model", "2", "--band", "CB"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    unsigned char info[160];
    // Filling with 0x5A marks untouched bytes: info[0] must stay 0x5A before a connection, and
    // afterwards bytes 150-159 must too, so the call writes exactly 150 bytes.
    std::memset(info, 0x5A, sizeof info);
    const auto start = Clock::now();
    EXPECT_EQ(Lumavo_Get_Info(h, info), -5);
    // A refusal under 100 ms involves no module exchange; the following 100 ms sleep gives the
    // simulator time to log an SNFV if one had gone out.
    EXPECT_LT(Clock::now() - start, 100ms);
    EXPECT_EQ(info[0], 0x5A);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim.output().find("SNFV"), std::string::npos);
    EXPECT_TRUE(sotest::Boxes().empty());

    // Model 2 needs its frequency-clock file, which the default chooser takes from here.
    setenv("LUMAVO_FCLK_FILE", (sim.comDir() + "/kmrsim-COM6.fclk").c_str(), 1);
    ASSERT_EQ(Lumavo_Initialize_Connection(h), 1) << ::testing::PrintToString(sotest::Boxes());
    ASSERT_EQ(Lumavo_Get_Info(h, info), 1);
    // The first five bytes match the simulator's model prefix with its --band CB.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info), 5), "KMRCB");
    EXPECT_EQ(info[93], 2); // two input channels
    EXPECT_EQ(info[92], 0);
    EXPECT_NE(info[72], 0); // the calibration's model name
    for (int i = 110; i < 150; ++i)
        EXPECT_EQ(info[i], 0) << i;
    for (int i = 150; i < 160; ++i)
        EXPECT_EQ(info[i], 0x5A) << i; // exactly 150 bytes
    // The trace shows that a successful connection sends SSON, which the failing connection test
    // below must not reach.
    EXPECT_NE(sim.output().find("rx SSON"), std::string::npos);
    // Unset so later tests do not pick up this file path.
    unsetenv("LUMAVO_FCLK_FILE");
}

TEST_F(Exchange, TriggerReportsShowTheirBoxesEvenWithMessagesOff) {
    const struct {
        const char *fault;
        const char *box;
    } cases[] = {
        {"trig4", "Lumavo Error|KMR Module waits for TLS trigger TIME-OUT.\nPlease Check TLS "
                  "Trigger."},
        {"trig5", "Lumavo Error|KMR Module waits for TLS Sweep Clock TIME-OUT.\nPlease Check "
                  "TLS Sweep Clook."},
        {"trig9", nullptr},
    };
    for (const auto &c : cases) {
        // Each fault makes the simulator answer CKIN with a trigger report; with messages off,
        // trig4 and trig5 must still raise their own box, and trig9 raises none.
        kmrtest::SimProcess sim({"--no-laser", "--fault", c.fault, "--trig-on", "CKIN"});
        Lumavo_Initialize_Lib(0);
        sotest::ClearBoxes();
        ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
        // The report is an answer (so no -4), but it brings no laser input.
        EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1001), -8) << c.fault;
        if (c.box != nullptr)
            EXPECT_EQ(sotest::Boxes(), std::vector<std::string>{c.box}) << c.fault;
        else
            EXPECT_TRUE(sotest::Boxes().empty()) << c.fault;
        Lumavo_Release_All();
    }
}

TEST_F(Exchange, GarbageBeforeAReplyIsDropped) {
    // Noise precedes the CKIN reply; the stored reply must still begin at the 0xAA start byte and
    // carry the word.
    kmrtest::SimProcess sim({"--no-laser", "--fault", "garbage-before", "--fault-on", "CKIN"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    EXPECT_EQ(Tx(h, kmrtest::ModuleFrame("CKIN", {0})), 1);
    const auto reply = Rx(h);
    ASSERT_GE(reply.size(), 11u);
    EXPECT_EQ(reply[0], 0xAA);
    EXPECT_EQ(std::string(reply.begin() + 1, reply.begin() + 5), "CKIN");
}

TEST_F(Exchange, AReplyPausedMidBodyIsNoReply) {
    kmrtest::SimProcess sim({"--no-laser", "--fault", "split-pause", "--fault-on", "SNFV"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    const auto start = Clock::now();
    // The reply stalls partway through its body, and the send gives up with -6 within 2 s instead
    // of the 12 s no-reply wait; whatever is stored stays under 91 bytes.
    EXPECT_EQ(Tx(h, kmrtest::ModuleFrame("SNFV", {0})), -6);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_LT(Rx(h).size(), 91u);
}

TEST_F(Exchange, ConnectionFailsWhenPagesStopComing) {
    kmrtest::SimProcess sim({"--no-laser", "--trace", "--fault", "silent-after-pages=3"});
    const int h = Lumavo_Initialize_Port(5);
    // The SOFF of the open is not a page, but the simulator stops after three pages.
    ASSERT_EQ(h, 1001);
    const auto start = Clock::now();
    // The simulator falls silent after three pages, so the connection waits out its 12 s reply
    // limit and returns -4 inside a 12-13.5 s window. The trace shows CTAB received but SSON never
    // sent.
    EXPECT_EQ(Lumavo_Initialize_Connection(h), -4);
    const auto waited = Clock::now() - start;
    EXPECT_GT(waited, 12s);
    EXPECT_LT(waited, 13500ms);
    EXPECT_EQ(sotest::Boxes(),
              std::vector<std::string>{"Lumavo Error|Failed to connect to Lumavo."});
    EXPECT_EQ(sim.output().find("rx SSON"), std::string::npos);
    EXPECT_NE(sim.output().find("rx CTAB"), std::string::npos);
}

TEST_F(Exchange, ACommandWithoutReplyGivesUpAfterTwelveSeconds) {
    kmrtest::SimProcess sim({"--no-laser", "--fault", "silent", "--fault-on", "CKIN"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    const auto start = Clock::now();
    EXPECT_EQ(Tx(h, kmrtest::ModuleFrame("CKIN", {0})), -6);
    const auto waited = Clock::now() - start;
    // A silent module ends the send with -6 only after more than 12.1 s and before 13 s.
    EXPECT_GT(waited, 12100ms);
    EXPECT_LT(waited, 13000ms);
}

} // namespace

namespace {

TEST_F(Exchange, GettersCopyNoMoreThanAskedOrHeld) {
    kmrtest::SimProcess sim({"--no-laser"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    ASSERT_EQ(Lumavo_Initialize_Connection(h), 1);
    ASSERT_EQ(Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 1001, 0, 0), 1);
    const auto deadline = Clock::now() + 20s;
    int status = 0;
    // Polls every 5 ms for up to 20 s; a status other than 1 prints the recorded boxes.
    while ((status = Lumavo_Is_Scan_Done(h)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(status, 1) << ::testing::PrintToString(sotest::Boxes());

    constexpr float kUntouched = -12345.0f;
    std::vector<float> axis(20490, kUntouched), values(20490, kUntouched);
    auto written = [&](const std::vector<float> &v) {
        return static_cast<int>(
            std::count_if(v.begin(), v.end(), [&](float x) { return x != kUntouched; }));
    };
    // A negative count writes nothing, yet the call still returns 1.
    EXPECT_EQ(Lumavo_Get_ScanData(h, axis.data(), values.data(), -7, 0), 1);
    EXPECT_EQ(written(axis) + written(values), 0);
    EXPECT_EQ(Lumavo_Get_ScanData(h, axis.data(), values.data(), 5, 0), 1);
    EXPECT_EQ(written(axis), 5);
    // A request for 5000 points writes only 1001, the data length given when the scan started.
    EXPECT_EQ(Lumavo_Get_ScanData(h, axis.data(), values.data(), 5000, 0), 1);
    EXPECT_EQ(written(axis), 1001); // the data length asked for at the start
    EXPECT_EQ(written(values), 1001);
    EXPECT_EQ(Lumavo_Get_ScanData(h, axis.data(), values.data(), 10, 1), -22); // one channel

    std::fill(values.begin(), values.end(), kUntouched);
    int count = -1;
    // Channel 2 reports a count between 1 and 20480, and exactly that many values are written.
    EXPECT_EQ(KVR_Lumavo::Lumavo_Get_CH_Data(h, values.data(), 2, &count), 1);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 20480);
    EXPECT_EQ(written(values), count);
    EXPECT_EQ(Lumavo_Release(h), 1);
}

} // namespace
