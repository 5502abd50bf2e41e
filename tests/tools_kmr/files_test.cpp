// Spectrum files read back exactly what was written; a file that is not a spectrum is
// refused with the line or member at fault (never half a spectrum).
#include "output/output_file.h"
#include "output/spectrum_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SpectrumFile, CsvReadsBackTheSameFloats) {
    // Values whose decimal forms are long or tricky: a float's shortest text must still
    // read back to the very same bits.
    const std::vector<float> nm{1520.0f, 1520.0025f, 1550.1234f, 1569.9999f,
                                std::nextafter(1570.0f, 1571.0f)};
    // `denorm_min` is the smallest positive subnormal float, and -0.0f differs from 0.0f only in
    // its sign bit.
    const std::vector<float> level{-0.1f, 1e-7f, -65.4321f,
                                   std::numeric_limits<float>::denorm_min(), -0.0f};
    const std::string text =
        kmr::FormatSpectrumCsv({{"mode", "device"}, {"note", "two\nlines"}}, nm, level);
    std::string error;
    const auto back = kmr::ParseSpectrumCsv(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->wavelengthNm, nm);
    // Float `==` treats -0.0f and 0.0f as equal, so the vector comparison below cannot see a lost
    // sign. `signbit` checks each sign on its own.
    for (size_t i = 0; i < level.size(); ++i)
        EXPECT_EQ(std::signbit(back->level[i]), std::signbit(level[i])) << i;
    EXPECT_EQ(back->level, level);
    ASSERT_EQ(back->header.size(), 2u);
    // The newline inside the note value comes back as a space. The header also keeps its order,
    // since the note is still the second entry.
    EXPECT_EQ(back->header[1].value, "two lines"); // a header line stays one line
}

// Every case must fail, and its error must contain the reason fragment. If a spectrum came back
// with the error, EXPECT_FALSE would still catch it.
TEST(SpectrumFile, MalformedFilesAreRefused) {
    const struct {
        const char *what;
        bool json;
        const char *text;
        const char *reason;
    } cases[] = {
        {"empty", false, "", "no 'wavelength_nm,level_db' rows"},
        {"header only", false, "# mode: device\nwavelength_nm,level_db\n", "no 'wavelength"},
        {"one column", false, "wavelength_nm,level_db\n1550.0\n", "line 2 is not"},
        {"text in a number", false, "1550.0,-1\n1550.1,abc\n", "line 2 is not"},
        {"trailing junk", false, "1550.0,-1x\n", "line 1 is not"},
        {"nan", false, "1550.0,nan\n", "line 1 is not"},
        {"infinite", false, "1550.0,inf\n", "line 1 is not"},
        {"falling", false, "1550.1,-1\n1550.0,-1\n", "do not rise"},
        {"repeated", false, "1550.0,-1\n1550.0,-1\n", "do not rise"},
        {"not json", true, "{\"spectrum\":", "not a JSON document"},
        {"no spectrum", true, "{\"settings\":{}}", "no \"spectrum\" object"},
        {"missing levels", true, "{\"spectrum\":{\"wavelength_nm\":[1,2]}}", "\"level_db\" array"},
        {"lengths differ", true, "{\"spectrum\":{\"wavelength_nm\":[1,2],\"level_db\":[0]}}",
         "different lengths"},
        {"string level", true, "{\"spectrum\":{\"wavelength_nm\":[1,2],\"level_db\":[0,\"x\"]}}",
         "not a number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto s =
            c.json ? kmr::ParseSpectrumJson(c.text, error) : kmr::ParseSpectrumCsv(c.text, error);
        EXPECT_FALSE(s);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SpectrumFile, CsvWithoutHeaderAndWithWindowsLineEnds) {
    std::string error;
    // Neither a comment header nor the column line is required. The carriage return before each
    // line end must not spoil the level parsed from that line.
    const auto s = kmr::ParseSpectrumCsv("1550.0,-1.5\r\n1550.5,-2\r\n", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->level, (std::vector<float>{-1.5f, -2.0f}));
}

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in the buffer in place, so `name` then holds the created
        // folder's path. A null return stops the test already in SetUp.
        char name[] = "/tmp/kmrout.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    // Gives the folder's owner full access again before remove_all. The empty read-only subfolder
    // is removed through write access on this parent.
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        std::filesystem::remove_all(dir_);
    }
    std::string Read(const std::string &path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Counts every entry in the folder, so a leftover temporary file beside the target would push
    // the count above one.
    size_t Entries() {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                 std::filesystem::directory_iterator()));
    }
    std::string dir_;
};

TEST_F(OutputFileTest, TargetChangesOnlyOnCommit) {
    const std::string target = dir_ + "/spectrum.csv";
    std::ofstream(target) << "old content\n";
    std::string error;
    {
        // The block ends without a commit, so `out` is destroyed with the reservation unused. The
        // checks after the block show the old text survives and no second entry remains.
        auto out = kmr::OutputFile::Reserve(target, error);
        ASSERT_TRUE(out) << error;
        EXPECT_EQ(Read(target), "old content\n"); // reserved, not yet written
    }
    EXPECT_EQ(Read(target), "old content\n"); // dropped: nothing changes, nothing left over
    EXPECT_EQ(Entries(), 1u);

    auto out = kmr::OutputFile::Reserve(target, error);
    ASSERT_TRUE(out) << error;
    // The commit replaces the old content, and only the target is left in the folder.
    ASSERT_TRUE(out->commit("new content\n", error)) << error;
    EXPECT_EQ(Read(target), "new content\n");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, UnwritablePlacesAreRefusedAtOnce) {
    const std::string readOnly = dir_ + "/ro";
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    const bool root = ::geteuid() == 0; // root writes anywhere: that case proves nothing
    const struct {
        std::string path;
        bool skipForRoot;
    } cases[] = {
        {dir_ + "/missing/folder/out.csv", false},
        {dir_, false}, // a folder
        {readOnly + "/out.csv", true},
    };
    // Each path must already fail at Reserve, before any content exists, and the error must name
    // the path after "cannot write". The read-only case is skipped when running as root.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.skipForRoot && root)
            continue;
        std::string error;
        EXPECT_FALSE(kmr::OutputFile::Reserve(c.path, error));
        EXPECT_NE(error.find("cannot write " + c.path), std::string::npos) << error;
    }
}

} // namespace
