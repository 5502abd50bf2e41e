/*
 * Drives lumavo::ParseMessage with frames from kmrtest::ModuleFrame. Each test checks the return
 * value, the job's StopFlag, LastError and other fields, which handlers are called, and any
 * message box raised. RecordingHandlers logs each handler call as a short string and returns
 * results the test sets, and RecordBox captures boxes through SetMessageHandler. The cases show
 * -11 for malformed or unknown replies, stopping on error statuses, and how sample blocks,
 * calibration pages, log replies and identity replies are passed on.
 */
#include "protocol/reply_parser.h"
#include "raw_port.h"
#include "slots/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kmrtest::ModuleFrame;

// Records what the parser hands on; answers with set results.
struct RecordingHandlers final : lumavo::ReplyHandlers {
    // Records the channel code and the length passed, which is the whole message size.
    int OnSampleBlock(int channelCode, const uint8_t *, int length) override {
        calls.push_back("block" + std::to_string(channelCode) + ":" + std::to_string(length));
        return blockResult;
    }
    int OnCalibrationPage(const uint8_t *, int) override {
        calls.push_back("page");
        return pageResult;
    }
    void OnIdentity(const uint8_t *identity, int length) override {
        calls.push_back("identity:" + std::to_string(length));
        firstIdentityByte = length > 0 ? identity[0] : 0;
    }
    void StoreLogCount(int count) override { calls.push_back("count" + std::to_string(count)); }
    int OnLogBlock(const uint8_t *, int) override {
        calls.push_back("log");
        return logResult;
    }
    // Handler calls in order, one string each.
    std::vector<std::string> calls;
    // What each handler returns, set per test.
    int blockResult = 0;
    int pageResult = 1;
    int logResult = 1;
    uint8_t firstIdentityByte = 0;
};

// Each box as title|text|icon, cleared in SetUp.
std::vector<std::string> g_boxes;
void RecordBox(const char *title, const char *text, int icon) {
    g_boxes.push_back(std::string(title) + "|" + text + "|" + std::to_string(icon));
}

class ParseTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 3;
    // Routes boxes into g_boxes and clears the job's stop and error state before each test.
    // TearDown removes the handler again.
    void SetUp() override {
        g_boxes.clear();
        lumavo::SetMessageHandler(&RecordBox);
        job.StopFlag = 0;
        job.LastError = 0;
    }
    void TearDown() override { lumavo::SetMessageHandler(nullptr); }
    int Parse(const std::vector<uint8_t> &m) {
        return lumavo::ParseMessage(job, handlers, reporter, m.data(), static_cast<int>(m.size()));
    }
    lumavo::JobState job;
    RecordingHandlers handlers;
    lumavo::LibrarySettings library;
    // library is declared before reporter, so it is built first and reporter can bind to it.
    lumavo::HostReporter reporter{library};
};

TEST_F(ParseTest, BadChecksumStopsTheJob) {
    auto m = ModuleFrame("SIGN", {0, 10, 1, 500});
    m.back() += 1;
    // Changing the last checksum byte must make the parse return 0, stop the job with -11 and
    // reach no handler.
    EXPECT_EQ(Parse(m), 0);
    EXPECT_EQ(job.StopFlag.load(), 1);
    EXPECT_EQ(job.LastError.load(), -11);
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(ParseTest, UnknownWordIsAnErrorButDoesNotStop) {
    // An unknown word sets -11 but leaves StopFlag at 0.
    EXPECT_EQ(Parse(ModuleFrame("XYZW", {0, 1})), 0);
    EXPECT_EQ(job.LastError.load(), -11);
    EXPECT_EQ(job.StopFlag.load(), 0);
    // "TRIG" is known only as an error report: with status 0 it is just unknown.
    job.LastError = 0;
    EXPECT_EQ(Parse(ModuleFrame("TRIG", {0})), 0);
    EXPECT_EQ(job.LastError.load(), -11);
    EXPECT_EQ(job.StopFlag.load(), 0);
    EXPECT_TRUE(g_boxes.empty());
}

// A TRIG status, the error code it must leave, and the box text expected under the title Lumavo
// Error with icon 0.
struct TrigCase {
    uint16_t status;
    int lastError;
    const char *box; // nullptr: no box
};

class TrigTest : public ParseTest, public ::testing::WithParamInterface<TrigCase> {};

TEST_P(TrigTest, ErrorReportSetsCodeAndBox) {
    const TrigCase &c = GetParam();
    EXPECT_EQ(Parse(ModuleFrame("TRIG", {c.status})), 0);
    EXPECT_EQ(job.StopFlag.load(), 1);
    EXPECT_EQ(job.LastError.load(), c.lastError);
    if (c.box == nullptr) {
        EXPECT_TRUE(g_boxes.empty());
    } else {
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], std::string("Lumavo Error|") + c.box + "|0");
    }
}

// Statuses 4 and 5 give -27 and -28 with a box. Statuses 9 and 1 give -10 with none. All of them
// stop the job.
INSTANTIATE_TEST_SUITE_P(
    Trig, TrigTest,
    ::testing::Values(
        TrigCase{4, -27, "KMR Module waits for TLS trigger TIME-OUT.\nPlease Check TLS Trigger."},
        TrigCase{5, -28,
                 "KMR Module waits for TLS Sweep Clock TIME-OUT.\nPlease Check TLS Sweep Clook."},
        TrigCase{9, -10, nullptr}, TrigCase{1, -10, nullptr}));

TEST_F(ParseTest, ErrorStatusOnOtherWordsStopsButKeepsLastError) {
    job.LastError = -3;
    auto m = ModuleFrame("CKIN", {2, 1});
    m.back() += 1; // the checksum is not looked at when the status is not 0
    EXPECT_EQ(Parse(m), 0);
    EXPECT_EQ(job.StopFlag.load(), 1);
    EXPECT_EQ(job.LastError.load(), -3);
    EXPECT_TRUE(handlers.calls.empty());
}

// Each word goes to its channel code 0 to 3, and the parse returns whatever OnSampleBlock
// returned. Only RULE is answered with 1, so a constant return would fail.
TEST_F(ParseTest, SampleBlocksGoToTheirChannelWithTheirResult) {
    const struct {
        const char *word;
        int code;
    } words[] = {{"SIGN", 0}, {"REFC", 1}, {"RULE", 2}, {"TIAS", 3}};
    for (const auto &w : words) {
        handlers.calls.clear();
        handlers.blockResult = w.code == 2 ? 1 : 0;
        // Status 0, then 12, then a count of 2 matched by two values.
        const auto m = ModuleFrame(w.word, {0, 12, 2, 100, 200});
        EXPECT_EQ(Parse(m), handlers.blockResult) << w.word;
        ASSERT_EQ(handlers.calls.size(), 1u);
        EXPECT_EQ(handlers.calls[0],
                  "block" + std::to_string(w.code) + ":" + std::to_string(m.size()));
    }
}

TEST_F(ParseTest, SampleBlockShorterThanItsCountIsRejected) {
    // A count of 3 with only two values is rejected with -11, stops the job and reaches no
    // handler.
    EXPECT_EQ(Parse(ModuleFrame("SIGN", {0, 12, 3, 100, 200})), 0);
    EXPECT_EQ(job.LastError.load(), -11);
    EXPECT_EQ(job.StopFlag.load(), 1);
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(ParseTest, LaserInputComesFromByteTen) {
    // In these frames byte 10 is the low byte of word 1, so 0x0101 sets TlsOn to 1 and 0x0100 sets
    // it to 0.
    EXPECT_EQ(Parse(ModuleFrame("CKIN", {0, 0x0101})), 1);
    EXPECT_EQ(job.TlsOn.load(), 1);
    EXPECT_EQ(Parse(ModuleFrame("CKIN", {0, 0x0100})), 1);
    EXPECT_EQ(job.TlsOn.load(), 0);
}

// The page number is word 2. OnCalibrationPage is called for every page, but only page 7 returns
// its result and copies it into Connected.
TEST_F(ParseTest, CalibrationPageSevenDecidesTheConnection) {
    handlers.pageResult = 0;
    EXPECT_EQ(Parse(ModuleFrame("CTAB", {0, 0, 3})), 1); // pages before the last: always 1
    EXPECT_EQ(job.Connected.load(), 0);
    EXPECT_EQ(Parse(ModuleFrame("CTAB", {0, 0, 7})), 0);
    EXPECT_EQ(job.Connected.load(), 0);
    handlers.pageResult = 1;
    EXPECT_EQ(Parse(ModuleFrame("CTAB", {0, 0, 7})), 1);
    EXPECT_EQ(job.Connected.load(), 1);
    EXPECT_EQ(handlers.calls.size(), 3u);
}

// A count of 0 only stores the count and leaves ScanStatus alone. A count of 2 with values also
// calls OnLogBlock and sets ScanStatus to 1 and LogResult to that result.
TEST_F(ParseTest, LoggingReplySetsResultsOnlyWithValues) {
    job.ScanStatus = 0;
    job.LogResult = 0;
    EXPECT_EQ(Parse(ModuleFrame("DLOG", {0, 0})), 1);
    EXPECT_EQ(handlers.calls, (std::vector<std::string>{"count0"}));
    EXPECT_EQ(job.ScanStatus.load(), 0);
    handlers.calls.clear();
    EXPECT_EQ(Parse(ModuleFrame("DLOG", {0, 2, 111, 222})), 1);
    EXPECT_EQ(handlers.calls, (std::vector<std::string>{"count2", "log"}));
    EXPECT_EQ(job.ScanStatus.load(), 1);
    EXPECT_EQ(job.LogResult.load(), 1);
}

// The status word plus 40 words of 0x4B4D make 80 bytes, handed on whole. The first byte is 0x4B,
// the high byte of the first word.
TEST_F(ParseTest, IdentityHandsOnEightyBytes) {
    std::vector<uint16_t> words(41, 0x4B4D);
    words[0] = 0;
    EXPECT_EQ(Parse(ModuleFrame("SNFV", words)), 1);
    EXPECT_EQ(handlers.calls, (std::vector<std::string>{"identity:80"}));
    EXPECT_EQ(handlers.firstIdentityByte, 0x4B);
}

TEST_F(ParseTest, TooShortForAStatusWordIsRejected) {
    // Seven bytes hold no status word at all. A CKIN with only its status lacks the word the laser
    // input is read from.
    const std::vector<uint8_t> m{0xAA, 'C', 'K', 'I', 'N', 0, 0};
    EXPECT_EQ(Parse(m), 0);
    EXPECT_EQ(job.LastError.load(), -11);
    EXPECT_EQ(Parse(ModuleFrame("CKIN", {0})), 0); // no word 1 to take the laser input from
    EXPECT_TRUE(handlers.calls.empty());
}

} // namespace
