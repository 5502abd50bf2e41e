// A module whose line goes wrong under a running job: it hangs up (a pulled USB adapter), or
// noise comes before a reply. Jobs end promptly with a code, and noise costs no block.
#include "raw_port.h"
#include "scan_session.h"

namespace scantest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int CountOf(const std::string &text, const std::string &needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

struct HangUpCase {
    const char *word; // the command the module hangs up on
    int (*run)(int handle);
    int expected;
};

int ScanStatus(int handle) {
    if (Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0) != 1)
        return 99;
    return WaitForScan(handle, 8s);
}

int RawCommandWaitingForItsReply(int handle) {
    auto frame = kmrtest::ModuleFrame("CKIN", {0});
    return KVR_Lumavo::Lumavo_TxData(handle, frame.data(), static_cast<int>(frame.size()), 1);
}

TEST_F(ScanSession, AModuleThatHangsUpEndsTheWaitAtOnce) {
    const HangUpCase cases[] = {
        {"TLSS", ScanStatus, -5},                   // before the first block
        {"RULE", ScanStatus, -5},                   // between blocks
        {"CKIN", RawCommandWaitingForItsReply, -5}, // a wait of 12 s otherwise
    };
    for (const HangUpCase &c : cases) {
        SCOPED_TRACE(c.word);
        const int handle = Connect({"--model", "0", "--fault", "hang-up", "--fault-on", c.word});
        const auto start = Clock::now();
        EXPECT_EQ(c.run(handle), c.expected);
        EXPECT_LT(Clock::now() - start, 4s);
        const auto release = Clock::now();
        EXPECT_EQ(Lumavo_Release(handle), 1);
        EXPECT_LT(Clock::now() - release, 2s);
    }
}

struct NoiseCase {
    const char *word;  // the replies to this command come after noise
    const char *bytes; // noise bytes (none of them 0xAA)
    const char *pauseMs;
};

TEST_F(ScanSession, NoiseBeforeABlockCostsNoBlock) {
    const NoiseCase cases[] = {
        {"TLSS", "1", "0"},  // the sweep's first block
        {"RULE", "1", "0"},  // a requested block
        {"RULE", "1", "50"}, // one byte, then the block a little later
        {"RULE", "8", "0"},  // line-control bytes a non-raw line would eat
    };
    for (const NoiseCase &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.bytes + " bytes, " + c.pauseMs + " ms");
        const int handle =
            Connect({"--model", "0", "--trace", "--fault", "garbage-before", "--fault-on", c.word,
                     "--garbage-bytes", c.bytes, "--garbage-pause-ms", c.pauseMs});
        ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), 1);
        EXPECT_EQ(WaitForScan(handle, 10s), 1);
        // 9000 samples: two blocks of the clock, each asked for once.
        EXPECT_EQ(CountOf(sim->output(), "rx RULE"), 2);
        std::vector<float> wl(1001), values(1001);
        ASSERT_EQ(Lumavo_Get_ScanData(handle, wl.data(), values.data(), 1001, 0), 1);
        EXPECT_GT(values[500], -10.0f);
        EXPECT_LT(values[500], 10.0f);
        Lumavo_Release(handle);
    }
}

} // namespace
} // namespace scantest
