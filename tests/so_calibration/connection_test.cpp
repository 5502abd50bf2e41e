// Connecting to kmrsim through the real liblumavo.so: the calibration table of every model
// type and clock kind, the information block made from it, and the ways a connection fails.
#include "box_recorder.h"
#include "lumavo.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

using kmrtest::Box;
using kmrtest::Boxes;
using kmrtest::ClearBoxes;
using kmrtest::RecordBox;

constexpr int kModulePortIndex = 5; // kmrsim's module is on COM6

// Assembles the four bytes most significant first, then reinterprets them as signed, so bytes 00
// 16 E3 60 give 1500000 and FF FF FF FF gives -1.
int32_t BigEndian32(const unsigned char *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                                static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

// The clock range a .fclk file describes (its first and last wavelength), read here
// independently of the library.
bool ReadFclkRange(const std::string &path, float &first, float &last) {
    // A missing or unreadable file leaves the vector empty, which the size check below rejects.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 40)
        return false;
    int32_t n;
    std::memcpy(&n, bytes.data(), 4);
    // The count is copied in host byte order, not big-endian; the file must hold the 40-byte
    // header plus two arrays of n four-byte values, e.g. n = 1000 needs at least 8040 bytes.
    if (n <= 0 || bytes.size() < 40 + 8 * static_cast<size_t>(n))
        return false;
    // Wavelengths start after the header and the first array of n values; with n = 1000 the first
    // is at byte 4040 and the last at byte 7036.
    std::memcpy(&first, &bytes[40 + 4 * n], 4);
    std::memcpy(&last, &bytes[40 + 4 * n + 4 * (n - 1)], 4);
    return true;
}

// Everything after " fclk " to the end of the ready line is the path, e.g. "... fclk /tmp/a.fclk"
// gives "/tmp/a.fclk"; without the marker the result is empty.
std::string FclkPathOf(const std::string &readyLine) {
    const auto at = readyLine.find(" fclk ");
    return at == std::string::npos ? std::string() : readyLine.substr(at + 6);
}

class Connection : public ::testing::Test {
protected:
    // Clearing the variable and the recorded boxes keeps one test's clock file and boxes out of
    // the next; the handler is installed before any library call so every box is recorded.
    void SetUp() override {
        unsetenv("LUMAVO_FCLK_FILE");
        ClearBoxes();
        Lumavo_Set_Message_Handler(RecordBox);
    }
    // Freeing every handle lets the next test's Open start from an empty table; detaching the
    // handler stops later library calls from writing into the recorder.
    void TearDown() override {
        Lumavo_Release_All();
        Lumavo_Set_Message_Handler(nullptr);
    }

    int Open() {
        const int handle = Lumavo_Initialize_Port(kModulePortIndex);
        // Valid handles start at 1001; a lower value fails here but is still returned, so the test
        // goes on and fails at the next call that uses it.
        EXPECT_GE(handle, 1001);
        return handle;
    }
};

class EveryModelAndClockKind : public Connection,
                               public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(EveryModelAndClockKind, ConnectsAndDescribesTheModule) {
    const auto [model, kind] = GetParam();
    // Indexed by the model parameter, 0 to 5.
    static const char *const kNames[] = {"KMR-100",  "KMR-200",   "KMR-100DC",
                                         "KMR-100M", "KMR-200EF", "KMR-200DC"};
    kmrtest::SimProcess sim(
        {"--model", std::to_string(model), "--clock-kind", std::to_string(kind)});
    // Models 2 and above are treated as needing an external clock file, which the simulator writes
    // and names on its ready line.
    const bool external = model >= 2;
    const std::string fclk = FclkPathOf(sim.readyLine());
    if (external) {
        ASSERT_FALSE(fclk.empty()) << sim.readyLine();
        // The library takes the clock file from this variable; SetUp clears it again for the next
        // test.
        setenv("LUMAVO_FCLK_FILE", fclk.c_str(), 1);
    }

    Lumavo_Initialize_Lib(1);
    const int handle = Open();
    ASSERT_EQ(Lumavo_Initialize_Connection(handle), 1);
    unsigned char info[160];
    // Bytes the library does not write keep 0xCC, so both unwritten gaps and writes past the block
    // show up.
    std::memset(info, 0xCC, sizeof info);
    ASSERT_EQ(Lumavo_Get_Info(handle, info), 1);

    EXPECT_EQ(std::string(reinterpret_cast<char *>(info + 72)), kNames[model]);
    // The name must be zero-padded through byte 92, e.g. "KMR-100" fills 72 to 78 and 79 to 92
    // must be zero; that padding also terminates the string read just above.
    for (size_t i = 72 + std::strlen(kNames[model]); i < 93; ++i)
        EXPECT_EQ(info[i], 0) << "byte " << i;
    // Byte 93 is the channel count: 2 for models 2, 3 and 5, 1 for the others.
    EXPECT_EQ(info[93], model == 2 || model == 3 || model == 5 ? 2 : 1);
    // The simulated module is calibrated from 1500 to 1630 nm.
    EXPECT_EQ(BigEndian32(info + 94), 1500000);
    EXPECT_EQ(BigEndian32(info + 98), 1630000);

    const int32_t fclkStart = BigEndian32(info + 102);
    const int32_t fclkStop = BigEndian32(info + 106);
    if (external) {
        float first = 0, last = 0;
        ASSERT_TRUE(ReadFclkRange(fclk, first, last));
        // The file lists wavelengths longest first, so the clock start comes from its last entry
        // and the stop from its first, both in pm truncated by the same float product and cast the
        // expectation uses.
        EXPECT_EQ(fclkStart, static_cast<int32_t>(last * 1000.0f));
        EXPECT_EQ(fclkStop, static_cast<int32_t>(first * 1000.0f));
    } else if (kind == 2) {
        // The table's lines reach a little beyond the calibrated band on both sides.
        EXPECT_GT(fclkStart, 1490000);
        EXPECT_LE(fclkStart, 1500000);
        EXPECT_GE(fclkStop, 1630000);
        EXPECT_LT(fclkStop, 1640000);
    } else {
        // Internal-clock models with clock kinds 0 and 1 report no clock range.
        EXPECT_EQ(fclkStart, 0);
        EXPECT_EQ(fclkStop, 0);
    }
    for (int i = 110; i < 150; ++i)
        EXPECT_EQ(info[i], 0) << "byte " << i;
    EXPECT_EQ(info[150], 0xCC) << "nothing beyond the 150 bytes";

    // A box only for the external clock's prompt.
    const std::vector<Box> boxes = Boxes();
    // Each external-clock model shows exactly one box, the clock prompt; every other combination
    // shows none.
    EXPECT_EQ(boxes.size(), external ? 1u : 0u);
}

// Six models by three clock kinds give 18 cases, named like "Model4Kind2".
INSTANTIATE_TEST_SUITE_P(Calibration, EveryModelAndClockKind,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Range(0, 3)),
                         [](const auto &info) {
                             return "Model" + std::to_string(std::get<0>(info.param)) + "Kind" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_F(Connection, PagesServedOutOfOrderStillMakeTheTable) {
    kmrtest::SimProcess sim({"--model", "1", "--clock-kind", "2", "--fault", "page-order"});
    Lumavo_Initialize_Lib(0);
    const int handle = Open();
    ASSERT_EQ(Lumavo_Initialize_Connection(handle), 1);
    unsigned char info[150];
    // A 150-byte buffer is enough because Get_Info writes no further than byte 149.
    ASSERT_EQ(Lumavo_Get_Info(handle, info), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(info + 72), "KMR-200");
}

TEST_F(Connection, CorruptedTableFailsTheConnection) {
    // Flipping byte 5000 of the calibration table must be caught by its CRC.
    kmrtest::SimProcess sim({"--model", "1", "--fault", "corrupt-cal-byte=5000"});
    Lumavo_Initialize_Lib(1);
    const int handle = Open();
    EXPECT_EQ(Lumavo_Initialize_Connection(handle), -4);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Lumavo Error");
    EXPECT_EQ(boxes[0].text, "Failed to Load Lumavo Calibration Table [CRC Error].");
    EXPECT_EQ(boxes[1].text, "Failed to connect to Lumavo.");
    unsigned char info[150];
    // The handle stays open but unconnected after the failed connection, which gives -5 rather
    // than the invalid-handle code.
    EXPECT_EQ(Lumavo_Get_Info(handle, info), -5) << "not connected";
}

TEST_F(Connection, ExternalClockModelWithoutItsFileFails) {
    // Model 4 counts as external-clock, and SetUp has cleared LUMAVO_FCLK_FILE, so no clock file
    // is available.
    kmrtest::SimProcess sim({"--model", "4", "--clock-kind", "2"});
    Lumavo_Initialize_Lib(0); // the clock boxes are shown all the same
    const int handle = Open();
    EXPECT_EQ(Lumavo_Initialize_Connection(handle), -4);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].icon, 1);
    // rfind at position 0 tests that the text starts with the prompt.
    EXPECT_EQ(boxes[0].text.rfind("Current KMR module uses external Frequency Clock.", 0), 0u);
    EXPECT_EQ(boxes[1].text, "Failed to load Frequency Cal.Table.\nCan't start measurement.\n");
    EXPECT_EQ(boxes[1].icon, 0);
}

TEST_F(Connection, ModuleSilentAfterThreePagesFailsWithoutSson) {
    // The simulator answers three calibration pages and then goes quiet; --trace makes it log
    // every command it receives.
    kmrtest::SimProcess sim({"--fault", "silent-after-pages=3", "--trace"});
    Lumavo_Initialize_Lib(0);
    const int handle = Open();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Lumavo_Initialize_Connection(handle), -4);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The connection attempt must give up between 11.5 and 14 s after it starts, so the wait on
    // the silent module is bounded on both sides.
    EXPECT_GT(seconds, 11.5);
    EXPECT_LT(seconds, 14.0);

    const std::string trace = sim.output();
    size_t ctabs = 0;
    // Searching again from one past each hit counts every occurrence once.
    for (size_t at = trace.find("rx CTAB"); at != std::string::npos;
         at = trace.find("rx CTAB", at + 1))
        ++ctabs;
    // Four requests reach the simulator, the three answered pages and one more; a higher count
    // would mean the unanswered page was asked for again.
    EXPECT_EQ(ctabs, 4u) << trace;
    // Once the table fails, SSON is never sent.
    EXPECT_EQ(trace.find("rx SSON"), std::string::npos) << trace;
}

// Wavelengths that are not numbers make a clock file as wrong as a cut one: the wrong-file
// box, a failed connection, and the clock range in force stays the module's own.
TEST_F(Connection, ClockFileWithWavelengthsThatAreNotNumbersIsWrong) {
    kmrtest::SimProcess sim({"--model", "2", "--clock-kind", "2"});
    const std::string good = FclkPathOf(sim.readyLine());
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 40u);
    int32_t n = 0;
    std::memcpy(&n, bytes.data(), 4);
    ASSERT_GT(n, 100);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *name;
        int line; // wavelengths run from the longest (line 0) to the shortest
        float value;
    } cases[] = {
        {"shortest is -inf", n - 1, -inf},
        {"longest is +inf", 0, inf},
        {"longest is NaN", 0, nan},
        {"a NaN inside", n / 2, nan},
    };
    const std::string hostile = sim.comDir() + "/hostile.fclk";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> file = bytes;
        // Overwrites one wavelength in place, at the same offset ReadFclkRange reads from; the
        // size_t casts keep the offset arithmetic wide.
        std::memcpy(&file[40 + 4 * static_cast<size_t>(n) + 4 * static_cast<size_t>(c.line)],
                    &c.value, 4);
        // The temporary stream is flushed and closed at the end of the statement, before the
        // library reads the file.
        std::ofstream(hostile, std::ios::binary).write(file.data(), static_cast<long>(file.size()));
        setenv("LUMAVO_FCLK_FILE", hostile.c_str(), 1);
        Lumavo_Initialize_Lib(0);
        ClearBoxes();
        const int handle = Open();
        EXPECT_EQ(Lumavo_Initialize_Connection(handle), -4);
        std::vector<Box> boxes = Boxes();
        // The first box, the clock prompt, is left unchecked; the second rejects the file and the
        // third fails the connection.
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[1].title, "LumavoLib");
        EXPECT_EQ(boxes[1].text,
                  "Wrong File for F-Clock Cal.Table.\nPlease open correct F-Clock Cal.Table file.");
        EXPECT_EQ(boxes[2].text, "Failed to load Frequency Cal.Table.\nCan't start measurement.\n");

        // A sweep below the clock's range is still warned about by the clock's own edge.
        ClearBoxes();
        // A sweep from 1400 to 1450 lies below the clock range, which gives the out-of-range code
        // -3.
        EXPECT_EQ(Lumavo_AlignMode_Scan(handle, 1400, 1450, 100, 0, 0), -3);
        boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Cal.Frequency-Clock StartWL [", 0), 0u) << boxes[0].text;
        // Each case releases its handle so the next case's Open starts fresh.
        Lumavo_Release_All();
    }
    // TearDown does not clear the variable, so the test does it.
    unsetenv("LUMAVO_FCLK_FILE");
}

} // namespace
