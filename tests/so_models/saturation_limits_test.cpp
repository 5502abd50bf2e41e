// Modules of different models side by side through the real liblumavo.so: each scan is held
// against the saturation limits of its own module's table, whichever table was read last.
#include "library_case.h"
#include "scan_wait.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kmrtest::TakeBoxes;
using kmrtest::WaitForScan;

constexpr int kPortIndexA = 5; // COM6
constexpr int kPortIndexB = 8; // COM9

struct Module {
    std::string model;      // kmrsim's model type
    std::string saturating; // "" normal light, else the detector given 15 dB too much
    int channel = 0;        // the detector scanned: 0 CH-1, 1 CH-2
};

struct TwoModelCase {
    const char *name;
    Module scanned; // connected first, scanned before and after the other joins
    Module joining; // connected second, on another slot
    int expected;   // the scanned module's result, both times
};

void PrintTo(const TwoModelCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<std::string> SimArgs(const Module &m, int portIndex) {
    std::vector<std::string> args{"--no-laser",
                                  "--noise",
                                  "off",
                                  "--model",
                                  m.model,
                                  "--module-port",
                                  std::to_string(portIndex + 1)};
    if (!m.saturating.empty())
        args.insert(args.end(), {"--saturate", m.saturating});
    return args;
}

int Scan(int handle, int channel) {
    const int started = Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, channel, 0);
    return started == 1 ? WaitForScan(handle) : started;
}

class TwoModels : public ::testing::TestWithParam<TwoModelCase> {
protected:
    void SetUp() override { kmrtest::BeginLibraryCase(); }
    void TearDown() override {
        kmrtest::EndLibraryCase();
        joined.reset();
        simB.reset();
        simA.reset();
    }

    std::unique_ptr<kmrtest::SimProcess> simA, simB;
    std::unique_ptr<kmrtest::TempComDir> joined;
};

// KMR-100s (types 0, 2) code 14-bit words and saturate near 15800; KMR-200s (types 1, 5)
// read far higher on normal light and saturate near 48000. Before the fix the last table
// read set the limits for every module.
TEST_P(TwoModels, ScanKeepsItsOwnModelsLimits) {
    const TwoModelCase &c = GetParam();
    // Two simulators in folders of their own, their ports joined in a third one.
    simA = std::make_unique<kmrtest::SimProcess>(SimArgs(c.scanned, kPortIndexA));
    simB = std::make_unique<kmrtest::SimProcess>(SimArgs(c.joining, kPortIndexB));
    joined = std::make_unique<kmrtest::TempComDir>();
    for (const auto &[sim, port] :
         {std::pair{simA.get(), kPortIndexA}, std::pair{simB.get(), kPortIndexB}}) {
        const std::string name = "/COM" + std::to_string(port + 1);
        std::filesystem::create_symlink(std::filesystem::read_symlink(sim->comDir() + name),
                                        joined->path() + name);
    }
    // Types 2..5 read their clock from the file kmrsim names in its ready line.
    const std::string &ready = simA->readyLine();
    if (const auto at = ready.find(" fclk "); at != std::string::npos)
        setenv("LUMAVO_FCLK_FILE", ready.substr(at + 6).c_str(), 1);

    const int scanned = kmrtest::OpenAndConnect(kPortIndexA);
    EXPECT_EQ(Scan(scanned, c.scanned.channel), c.expected) << "alone";
    const int joining = kmrtest::OpenAndConnect(kPortIndexB);
    ASSERT_NE(joining, scanned);
    TakeBoxes();
    EXPECT_EQ(Scan(scanned, c.scanned.channel), c.expected)
        << "after the other model's table was read";
    EXPECT_EQ(TakeBoxes().empty(), c.expected == 1);
    // The module that joined scans against its own limits as well.
    EXPECT_EQ(Scan(joining, c.joining.channel), 1);
}

const TwoModelCase kCases[] = {
    {"Kmr200NormalBesideKmr100", {"1", ""}, {"0", ""}, 1},
    {"Kmr100NormalBesideKmr200", {"0", ""}, {"1", ""}, 1},
    {"Kmr100Ch1SaturatedBesideKmr200", {"0", "ch1"}, {"1", ""}, -23},
    {"Kmr100Ch3SaturatedBesideKmr200", {"0", "ch3"}, {"1", ""}, -25},
    {"Kmr200Ch1SaturatedBesideKmr100", {"1", "ch1"}, {"0", ""}, -23},
    {"Kmr200DcCh2NormalBesideKmr100", {"5", "", 1}, {"0", ""}, 1},
    {"Kmr100DcCh2SaturatedBesideKmr200", {"2", "ch2", 1}, {"1", ""}, -24},
};

INSTANTIATE_TEST_SUITE_P(Saturation, TwoModels, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
