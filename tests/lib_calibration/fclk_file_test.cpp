// Frequency-clock files and the prompt for them on modules with an external clock.
#include "calibration_fixture.h"

#include <limits>

namespace caltest {
namespace {

// The texts below must match the library's boxes and filter exactly, line breaks included.
constexpr char kWrongFile[] =
    "Wrong File for F-Clock Cal.Table.\nPlease open correct F-Clock Cal.Table file.";
constexpr char kLoadFailed[] = "Failed to load Frequency Cal.Table.\nCan't start measurement.\n";
constexpr char kPrompt[] =
    "Current KMR module uses external Frequency Clock.\nPlease connect an external Frequency "
    "Clock signal, and \nLoad correct Frequency calibration table.\nOtherwise, KMR will not work.";
constexpr char kFilter[] = "KMR FCLK-Table (*.fclk)|*.fclk;|All Files (*.*)|*.*||";

TEST_F(CalibrationTest, GoodFileFillsTheClockTable) {
    const FclkFile file = FclkFile::Grid(101);
    g_chosenPath = WriteFile("good.fclk", file.Bytes());
    ASSERT_EQ(doc->LoadFrequencyClockFile(), 1);
    ASSERT_EQ(g_chooserFilters.size(), 1u);
    EXPECT_EQ(g_chooserFilters[0], kFilter);
    EXPECT_EQ(g_chooserInitialNames[0], "*.fclk");
    EXPECT_TRUE(g_boxes.empty());

    EXPECT_EQ(job.FclkLoaded.load(), 1);
    EXPECT_EQ(doc->ClockCount, 101);
    EXPECT_EQ(doc->ClockTable[0], 191000000);
    EXPECT_EQ(doc->ClockTable[100], 196000000);
    EXPECT_FLOAT_EQ(doc->ClockWavelengths[0], file.wavelengths[0]);
    EXPECT_FLOAT_EQ(doc->ClockWavelengths[100], file.wavelengths[100]);
    EXPECT_DOUBLE_EQ(doc->CalFsr, 50.0);
    EXPECT_FLOAT_EQ(doc->FclkStop, file.wavelengths[0]);
    EXPECT_FLOAT_EQ(doc->FclkStart, file.wavelengths[100]);
}

struct BadFileCase {
    const char *name;
    std::vector<uint8_t> bytes;
};

// Cuts a valid file down to size bytes, keeping what lies before the cut.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

FclkFile WithFormat(FclkFile f, int word, int32_t value) {
    f.format[word] = value;
    return f;
}

FclkFile WithCount(FclkFile f, int32_t count) {
    f.count = count;
    return f;
}

// at() throws if the line is past the end, which stops a case from being built with a wrong index.
FclkFile WithWavelength(FclkFile f, size_t line, float nm) {
    f.wavelengths.at(line) = nm;
    return f;
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(CalibrationTest, BadFilesAreRefusedAndLeaveThePreviousTable) {
    // A file is 40 header bytes (the count, four format words and five spare words) plus 8 bytes
    // per line. "lines cut short" is one byte short of 200 full lines, and "header cut short"
    // stops inside the header. A count of 100 is refused, while 101, 120 and 150 load elsewhere in
    // these tests.
    const BadFileCase cases[] = {
        {"count of exactly 100", FclkFile::Grid(100).Bytes()},
        {"negative count", WithCount(FclkFile::Grid(101), -5).Bytes()},
        {"count beyond the record", WithCount(FclkFile::Grid(101), 1025).Bytes()},
        {"huge count", WithCount(FclkFile::Grid(101), 0x7FFFFFFF).Bytes()},
        {"format word 1", WithFormat(FclkFile::Grid(101), 0, 3).Bytes()},
        {"format word 2", WithFormat(FclkFile::Grid(101), 1, 1).Bytes()},
        {"format word 3", WithFormat(FclkFile::Grid(101), 2, 0).Bytes()},
        {"format word 4", WithFormat(FclkFile::Grid(101), 3, 8).Bytes()},
        {"header cut short", Truncated(FclkFile::Grid(101).Bytes(), 30)},
        {"lines cut short", Truncated(FclkFile::Grid(200).Bytes(), 40 + 200 * 8 - 1)},
        {"empty file", {}},
        {"text file", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"infinite longest wavelength", WithWavelength(FclkFile::Grid(101), 0, kInfinity).Bytes()},
        {"infinite shortest wavelength",
         WithWavelength(FclkFile::Grid(101), 100, -kInfinity).Bytes()},
        {"NaN wavelength",
         WithWavelength(FclkFile::Grid(101), 50, std::numeric_limits<float>::quiet_NaN()).Bytes()},
    };
    const FclkFile previous = FclkFile::Grid(150, 190000000, 100000);
    g_chosenPath = WriteFile("previous.fclk", previous.Bytes());
    ASSERT_EQ(doc->LoadFrequencyClockFile(), 1);

    int n = 0;
    for (const BadFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        // FclkLoaded is set to 1 before each case, so a refusal is seen to clear it.
        job.FclkLoaded = 1;
        g_chosenPath = WriteFile("bad" + std::to_string(n++) + ".fclk", c.bytes);
        EXPECT_EQ(doc->LoadFrequencyClockFile(), 0);
        EXPECT_EQ(job.FclkLoaded.load(), 0);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, kWrongFile);
        // The wrong-file box uses icon 0 and a title other than "Lumavo Error".
        EXPECT_NE(g_boxes[0].title, "Lumavo Error");
        EXPECT_EQ(g_boxes[0].icon, 0);
        EXPECT_EQ(doc->ClockCount, 150);
        EXPECT_EQ(doc->ClockTable[149], 190000000 + 149 * 100000);
        EXPECT_DOUBLE_EQ(doc->CalFsr, 100.0);
    }
}

// With no path set the chooser cancels. That returns 0 and leaves FclkLoaded alone, while a path
// that cannot be opened clears it, and neither case shows a box.
TEST_F(CalibrationTest, CancelledOrMissingFileFailsSilently) {
    job.FclkLoaded = 1;
    EXPECT_EQ(doc->LoadFrequencyClockFile(), 0); // cancelled
    EXPECT_EQ(job.FclkLoaded.load(), 1) << "a cancelled dialog changes nothing";

    g_chosenPath = dir + "/does-not-exist.fclk";
    EXPECT_EQ(doc->LoadFrequencyClockFile(), 0);
    EXPECT_EQ(job.FclkLoaded.load(), 0);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(CalibrationTest, ExternalClockModelsAskForTheFileWhateverShowMessagesSays) {
    // Models 2 to 5 prompt for the clock file even with ShowMessages at 0.
    for (int model : {2, 3, 4, 5}) {
        SCOPED_TRACE(model);
        g_boxes.clear();
        g_chooserFilters.clear();
        job.FclkLoaded = 0;
        globals.ShowMessages = 0;

        g_chosenPath.clear();
        // With the chooser cancelled, the prompt (icon 1) is followed by the load-failure box
        // (icon 0) and the result is 0.
        EXPECT_EQ(Deliver(CalImageWriter::Typical(model)), 0);
        ASSERT_EQ(g_boxes.size(), 2u);
        EXPECT_EQ(g_boxes[0].title, "Lumavo Error");
        EXPECT_EQ(g_boxes[0].text, kPrompt);
        EXPECT_EQ(g_boxes[0].icon, 1);
        EXPECT_EQ(g_boxes[1].title, "Lumavo Error");
        EXPECT_EQ(g_boxes[1].text, kLoadFailed);
        EXPECT_EQ(g_boxes[1].icon, 0);
        // The table itself was good and is decoded all the same.
        EXPECT_EQ(settings.ModelType.load(), model);

        g_boxes.clear();
        g_chosenPath =
            WriteFile("m" + std::to_string(model) + ".fclk", FclkFile::Grid(101).Bytes());
        EXPECT_EQ(Deliver(CalImageWriter::Typical(model)), 1);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, kPrompt);
        EXPECT_EQ(job.FclkLoaded.load(), 1);

        // Once the file is loaded the table reloads without asking again.
        g_boxes.clear();
        g_chooserFilters.clear();
        // FclkLoaded is now 1, so this delivery neither prompts nor opens the chooser.
        EXPECT_EQ(Deliver(CalImageWriter::Typical(model)), 1);
        EXPECT_TRUE(g_boxes.empty());
        EXPECT_TRUE(g_chooserFilters.empty());
    }
}

TEST_F(CalibrationTest, WrongFileAtThePromptFailsTheTable) {
    // Grid(100) is refused, so the prompt, the wrong-file box and the load failure appear in that
    // order.
    g_chosenPath = WriteFile("wrong.fclk", FclkFile::Grid(100).Bytes());
    EXPECT_EQ(Deliver(CalImageWriter::Typical(4)), 0);
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[0].text, kPrompt);
    EXPECT_EQ(g_boxes[1].text, kWrongFile);
    EXPECT_EQ(g_boxes[2].text, kLoadFailed);
}

TEST_F(CalibrationTest, FileLoadKeepsTheClockKind) {
    // Typical(0, 1) sets clock kind 1 in the table. A file loaded afterwards keeps that kind and
    // takes the file's count of 120.
    ASSERT_EQ(Deliver(CalImageWriter::Typical(0, 1)), 1);
    g_chosenPath = WriteFile("k1.fclk", FclkFile::Grid(120).Bytes());
    ASSERT_EQ(doc->LoadFrequencyClockFile(), 1);
    EXPECT_EQ(doc->ClockKind, 1);
    EXPECT_EQ(doc->ClockCount, 120);
}

} // namespace
} // namespace caltest
