/*
 * Tests the tab-separated repeat-results file and the timestamped names used when saving.
 * AppendRepeatResults is called once per measurement with a rising index, and the whole file is
 * compared byte for byte, CRLF line endings included. A failed write is checked through its
 * SaveStatus, whose text depends on the language passed to text(). The name test feeds a fixed
 * std::tm to the three name builders.
 */
#include "results/repeat_results_file.h"
#include "results/save_names.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kmrdemo {
namespace {

// Binary mode keeps the "\r\n" endings as written, so the exact comparison below sees them.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RepeatResults, ThreeMeasurementsGiveAHeaderAndTwoRecords) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("KMR_Test_20261212_170000.txt").toStdString();
    // Index 0 writes only the header, and index k writes record k from the first channel of its
    // run, so the second channel of runs[1] never appears. For runs[2], 1549.9996 rounds to
    // 1550.000 and -0.00004 prints as 0.0000 with no minus sign.
    const ChannelResults runs[] = {{{1550.1234f, 0.4f, -1.23456f}},
                                   {{1550.2f, 0.41f, -1.2f}, {1551.0f, 0.4f, -9.0f}},
                                   {{1549.9996f, 0.3996f, -0.00004f}}};
    for (std::int16_t index = 0; index < 3; ++index)
        ASSERT_TRUE(AppendRepeatResults(index, file, runs[index]).ok);
    EXPECT_EQ(slurp(file), "Index \tCenter WL (nm)\tBandwidth (nm)\tInsertion Loss (dB)\r\n"
                           "1\t1550.200\t0.410\t-1.2000\r\n"
                           "2\t1550.000\t0.400\t0.0000\r\n");
    // A new run (index 0 again) starts the file afresh; a negative index writes nothing.
    ASSERT_TRUE(AppendRepeatResults(0, file, runs[0]).ok);
    // After index 0 restarts the file, index -1 adds nothing, so only the header is left.
    ASSERT_TRUE(AppendRepeatResults(-1, file, runs[0]).ok);
    EXPECT_EQ(slurp(file), "Index \tCenter WL (nm)\tBandwidth (nm)\tInsertion Loss (dB)\r\n");
}

TEST(RepeatResults, AFileThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    // The subfolder does not exist, so opening the file fails for both the header write and the
    // record write.
    const std::string file = dir.filePath("missing/KMR_Test.txt").toStdString();
    for (std::int16_t index : {0, 1}) {
        const SaveStatus s = AppendRepeatResults(index, file, {{1550.0f, 0.4f, -1.0f}});
        EXPECT_FALSE(s.ok);
        EXPECT_NE(s.message.find(file), std::string::npos) << s.message;
        // Shown in the language in force when it is shown.
        EXPECT_EQ(s.text(1), s.message);
        // rfind(..., 0) == 0 is a prefix test: the language-2 text must begin with its own
        // wording, then the path and ": ".
        EXPECT_EQ(s.text(2).rfind("无法打开 " + file + ": ", 0), 0u) << s.text(2);
    }
}

TEST(SaveNames, CarryTheDateAndTimeOfSaving) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, and each field comes out zero-padded to two
    // digits in the names, as 09, 07 and 03.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    EXPECT_EQ(repeatResultsFileName(t), "KMR_Test_20260105_090703.txt");
    EXPECT_EQ(analysisWorkbookName(t), "KMR_Test_20260105_090703.xlsx");
    EXPECT_EQ(spectrumWorkbookName(t), "KMR_Spectrum_20260105_090703.xlsx");
}

} // namespace
} // namespace kmrdemo
