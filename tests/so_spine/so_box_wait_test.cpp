// Boxes that stay open on the library's own threads (a host shows them modally, perhaps on
// the very thread that is busy in the library): releases stay bounded, other exports do not
// wait for them, and a host that reopens a port from inside a box gets one reader.
#include "lumavo.h"
#include "raw_port.h"
#include "scan_wait.h"
#include "sim_process.h"
#include "so_fixture.h"
#include "so_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The host's boxes: one raised on a library thread stays open until the test closes it (or,
// so that a test of a library that never lets go still ends, for at most kLongestBox).
constexpr auto kLongestBox = 8s;

std::mutex g_boxMutex;
std::condition_variable g_boxChanged;
int g_boxesOpened = 0;
bool g_closeBoxes = false;
std::thread::id g_testThread;
// Run inside a box on a library thread before it is held open (the host's own reaction).
std::function<void()> g_insideBox;

void HoldBoxOnLibraryThreads(const char *title, const char *text, int icon) {
    sotest::RecordBox(title, text, icon);
    std::unique_lock lock(g_boxMutex);
    if (std::this_thread::get_id() == g_testThread)
        return;
    if (g_insideBox) {
        const std::function<void()> reaction = std::exchange(g_insideBox, nullptr); // once
        lock.unlock();
        reaction();
        lock.lock();
    }
    ++g_boxesOpened;
    g_boxChanged.notify_all();
    g_boxChanged.wait_for(lock, kLongestBox, [] { return g_closeBoxes; });
}

class BoxesOnLibraryThreads : public sotest::LibraryTest {
protected:
    void SetUp() override {
        sotest::LibraryTest::SetUp();
        {
            std::lock_guard lock(g_boxMutex);
            g_testThread = std::this_thread::get_id();
            g_boxesOpened = 0;
            g_closeBoxes = false;
            g_insideBox = nullptr;
        }
        Lumavo_Set_Message_Handler(&HoldBoxOnLibraryThreads);
    }
    void TearDown() override {
        CloseBoxes();
        sotest::LibraryTest::TearDown();
    }

    static void ReactInsideTheBox(std::function<void()> reaction) {
        std::lock_guard lock(g_boxMutex);
        g_insideBox = std::move(reaction);
    }

    static bool WaitForBox(std::chrono::seconds limit = 10s) {
        std::unique_lock lock(g_boxMutex);
        return g_boxChanged.wait_for(lock, limit, [] { return g_boxesOpened > 0; });
    }
    static void CloseBoxes() {
        std::lock_guard lock(g_boxMutex);
        g_closeBoxes = true;
        g_boxChanged.notify_all();
    }

    // Leaves the link's reader inside the trigger box: after a power-meter read the reader
    // parses what comes, and the module answers "ABCD" with "TRIG" 4.
    static void OpenABoxOnTheReader(int handle) {
        float power = 0.0f;
        ASSERT_EQ(Lumavo_Read_PowerMeter(handle, 0, &power), 1);
        auto frame = kmrtest::ModuleFrame("ABCD", {0});
        ASSERT_EQ(
            KVR_Lumavo::Lumavo_TxData(handle, frame.data(), static_cast<int>(frame.size()), 0), 1);
        ASSERT_TRUE(WaitForBox());
    }
};

const std::vector<std::string> kTriggerModule = {"--no-laser", "--fault", "trig4", "--trig-on",
                                                 "ABCD"};

TEST_F(BoxesOnLibraryThreads, ReleaseIsBoundedWhileTheReaderShowsABox) {
    kmrtest::SimProcess sim(kTriggerModule);
    const int readersBefore = sotest::ReaderCount();
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    OpenABoxOnTheReader(h);

    // The host would show the box on this very thread once the release returns.
    const auto start = Clock::now();
    EXPECT_EQ(Lumavo_Release(h), 1);
    const auto took = Clock::now() - start;
    CloseBoxes();
    EXPECT_LT(took, 4s) << "a close waits at most 2 s for its reader";
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(h), -1);
    EXPECT_TRUE(sotest::WaitReadersAtMost(readersBefore, 2000))
        << "the reader ends once its box is closed";

    // The port opens again with a single reader that works.
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    EXPECT_EQ(sotest::ReaderCount(), readersBefore + 1);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1001), 1);
}

TEST_F(BoxesOnLibraryThreads, ReopeningFromABoxOnTheReaderLeavesOneReader) {
    kmrtest::SimProcess sim(kTriggerModule);
    const int readersBefore = sotest::ReaderCount();
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    std::atomic<int> released{0}, reopened{0};
    std::atomic<Clock::duration> took{};
    ReactInsideTheBox([&] {
        const auto start = Clock::now();
        released = Lumavo_Release(1001);
        reopened = Lumavo_Initialize_Port(5);
        took = Clock::now() - start;
        CloseBoxes();
    });
    OpenABoxOnTheReader(1001);
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(reopened.load(), 1001);
    EXPECT_LT(took.load(), 4s) << "no reply can be read while the reader itself shows the box";

    EXPECT_TRUE(sotest::WaitReadersAtMost(readersBefore + 1, 2000));
    EXPECT_EQ(sotest::ReaderCount(), readersBefore + 1) << "one reader per link";
    EXPECT_EQ(Lumavo_Initialize_Connection(1001), 1);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1001), 1);
}

TEST_F(BoxesOnLibraryThreads, ExportsDoNotWaitForASaturationBox) {
    kmrtest::SimProcess sim({"--no-laser", "--noise", "off", "--saturate", "ch1"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    ASSERT_EQ(Lumavo_Initialize_Connection(h), 1);
    ASSERT_EQ(Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 1001, 0, 0), 1);
    ASSERT_TRUE(WaitForBox());

    // The worker sits in the saturation box; the module is free to answer meanwhile.
    const struct {
        const char *name;
        std::function<int()> call;
    } calls[] = {
        {"laser input", [&] { return KVR_Lumavo::Lumavo_Is_TLS_On(h); }},
        {"module information",
         [&] {
             unsigned char info[150];
             return Lumavo_Get_Info(h, info);
         }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        EXPECT_EQ(c.call(), 1);
        EXPECT_LT(Clock::now() - start, 3s);
    }
    CloseBoxes();
    EXPECT_EQ(kmrtest::WaitForScan(h), -23);
}

} // namespace
