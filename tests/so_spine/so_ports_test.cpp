// Opening, reopening, forgetting and releasing slots against running simulators.
#include "lumavo.h"
#include "raw_port.h"
#include "sim_process.h"
#include "so_fixture.h"
#include "so_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The search resumes one character after each match, so overlapping matches are counted: "aaa"
// holds "aa" twice.
int CountLines(const std::string &text, const std::string &needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// Waits (briefly) for kmrsim's trace to show `count` lines containing needle.
bool WaitForTrace(kmrtest::SimProcess &sim, const std::string &needle, int count) {
    // Polls every 5 ms for up to two seconds and returns false only if the deadline passes short
    // of count. An exact count taken afterwards can then catch extra lines.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (CountLines(sim.output(), needle) < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Each test starts with the library initialised and boxes recorded, and ends with every port
// released by the shared fixture.
class Ports : public sotest::LibraryTest {};

TEST_F(Ports, ReopeningAPortReleasesItsSlotFirst) {
    kmrtest::SimProcess sim({"--no-laser", "--trace"});
    EXPECT_EQ(Lumavo_Initialize_Port(5), 1001);
    // Waiting for the first SOFF before reopening means the later count of three is not raced by
    // the first open.
    EXPECT_TRUE(WaitForTrace(sim, "rx SOFF", 1));
    EXPECT_EQ(Lumavo_Initialize_Port(5), 1001);
    // Open, release of the old slot, open again: each says SOFF once.
    EXPECT_TRUE(WaitForTrace(sim, "rx SOFF", 3));
    EXPECT_EQ(CountLines(sim.output(), "rx SOFF"), 3);
    // After the reopen, handle 1001 is live again and answers 1, without any box.
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(1001), 1);
    EXPECT_TRUE(sotest::Boxes().empty());
}

TEST_F(Ports, ElevenPortsDoNotFitInTenSlots) {
    // Ten modules on COM1..COM10, each its own simulator, gathered in one COM folder.
    std::vector<std::unique_ptr<kmrtest::SimProcess>> sims;
    for (int n = 1; n <= 10; ++n)
        sims.push_back(std::make_unique<kmrtest::SimProcess>(std::vector<std::string>{
            "--no-laser", "--laser-port", "30", "--module-port", std::to_string(n)}));
    kmrtest::TempComDir all;
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "/COM" + std::to_string(n);
        std::filesystem::create_symlink(sims[static_cast<size_t>(n - 1)]->comDir() + name,
                                        all.path() + name);
    }
    const int readersBefore = sotest::ReaderCount();
    // Index i names COM(i+1) and takes the lowest free slot, so the ten opens give handles 1001 to
    // 1010 in order.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Lumavo_Initialize_Port(i), 1001 + i);
    EXPECT_EQ(sotest::ReaderCount(), readersBefore + 10); // one reader per link
    EXPECT_TRUE(sotest::Boxes().empty());

    // With all ten slots taken, an eleventh open fails with exactly one box.
    EXPECT_EQ(Lumavo_Initialize_Port(10), -1);
    ASSERT_EQ(sotest::Boxes().size(), 1u);
    EXPECT_EQ(sotest::Boxes()[0],
              "Lumavo Error|Invailid serial port number, can't initialize Lumavo Port.");

    // Reopening port 3 frees its slot, which is then the lowest free one.
    EXPECT_EQ(Lumavo_Initialize_Port(3), 1004);

    Lumavo_Release_All();
    // A joined reader leaves the task list only a moment later, so the count is polled for up to a
    // second rather than read once.
    EXPECT_TRUE(sotest::WaitReadersAtMost(readersBefore, 1000));
    for (int h = 1001; h <= 1010; ++h)
        EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(h), -1);
}

TEST_F(Ports, InitializeLibForgetsSlotsButKeepsTheirPortsOpen) {
    kmrtest::SimProcess sim({"--no-laser", "--trace"});
    const std::string port = sim.comDir() + "/COM6";
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    EXPECT_EQ(sotest::DescriptorsOn(port), 1);

    // Re-initialising forgets slot 0, so the release below fails with the one box of a free slot.
    Lumavo_Initialize_Lib(1);
    EXPECT_EQ(Lumavo_Release(h), -1);
    EXPECT_EQ(sotest::Boxes().size(), 1u);
    EXPECT_EQ(sotest::DescriptorsOn(port), 1); // not closed: no SOFF either
    EXPECT_TRUE(WaitForTrace(sim, "rx SOFF", 1));
    EXPECT_EQ(CountLines(sim.output(), "rx SOFF"), 1);

    // The same slot takes the same port again through the link that stayed open.
    EXPECT_EQ(Lumavo_Initialize_Port(5), 1001);
    EXPECT_EQ(sotest::DescriptorsOn(port), 1);
    const auto soff = kmrtest::ModuleFrame("SOFF", {0});
    auto frame = soff;
    // A frame sent through the slot taken again returns 1, which shows the kept link still reaches
    // the simulator. Releasing then leaves no descriptor on the port.
    EXPECT_EQ(KVR_Lumavo::Lumavo_TxData(1001, frame.data(), static_cast<int>(frame.size()), 1), 1);
    EXPECT_EQ(Lumavo_Release(1001), 1);
    EXPECT_EQ(sotest::DescriptorsOn(port), 0);
}

TEST_F(Ports, AForgottenLinkOnAnotherPortIsNotReusedForANewPort) {
    kmrtest::SimProcess a({"--no-laser", "--module-port", "6", "--trace"});
    kmrtest::SimProcess b({"--no-laser", "--module-port", "8", "--trace"});
    kmrtest::TempComDir all;
    std::filesystem::create_symlink(a.comDir() + "/COM6", all.path() + "/COM6");
    std::filesystem::create_symlink(b.comDir() + "/COM8", all.path() + "/COM8");
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    // Initialize_Lib(0) forgets the slot and also turns boxes off.
    Lumavo_Initialize_Lib(0);
    // Slot 0 is free but its link is still open on COM6: a handle for COM8 must talk
    // to COM8.
    ASSERT_EQ(Lumavo_Initialize_Port(7), 1001);
    // Once slot 0 goes to COM8, COM6 holds no descriptor and COM8 holds exactly one.
    EXPECT_EQ(sotest::DescriptorsOn(all.path() + "/COM6"), 0);
    EXPECT_EQ(sotest::DescriptorsOn(all.path() + "/COM8"), 1);
    EXPECT_TRUE(WaitForTrace(b, "rx SOFF", 1));
}

TEST_F(Ports, ReleaseAllStopsEveryReader) {
    kmrtest::SimProcess sim({"--no-laser"});
    const int readersBefore = sotest::ReaderCount();
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    EXPECT_EQ(sotest::ReaderCount(), readersBefore + 1);
    // A reply still on its way while the slot goes.
    auto frame = kmrtest::ModuleFrame("SNFV", {0});
    // Release follows the send at once, so the reader can still be receiving the reply when it is
    // stopped.
    EXPECT_EQ(KVR_Lumavo::Lumavo_TxData(1001, frame.data(), static_cast<int>(frame.size()), 0), 1);
    Lumavo_Release_All();
    EXPECT_TRUE(sotest::WaitReadersAtMost(readersBefore, 1000));
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(1001), -1);
}

TEST_F(Ports, AVanishedModuleFailsFastAndReleases) {
    auto sim = std::make_unique<kmrtest::SimProcess>(std::vector<std::string>{"--no-laser"});
    ASSERT_EQ(Lumavo_Initialize_Port(5), 1001);
    // The simulator is stopped after the open, so the module vanishes under a link that is still
    // open.
    sim->stop();
    auto frame = kmrtest::ModuleFrame("CKIN", {0});
    const auto start = std::chrono::steady_clock::now();
    // The send gives -7, and the send and release together take under 500 ms, so neither blocks
    // long on the dead module.
    EXPECT_EQ(KVR_Lumavo::Lumavo_TxData(1001, frame.data(), static_cast<int>(frame.size()), 1), -7);
    EXPECT_EQ(Lumavo_Release(1001), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(Ports, TheHighestPortIndexNamesItsOwnPort) {
    kmrtest::SimProcess sim({"--no-laser"});
    kmrtest::TempComDir all;
    // INT_MAX plus one is 2147483648, so this name is matched only if the COM number is computed
    // without int overflow.
    std::filesystem::create_symlink(sim.comDir() + "/COM6", all.path() + "/COM2147483648");
    const int h = Lumavo_Initialize_Port(INT_MAX);
    ASSERT_EQ(h, 1001);
    auto frame = kmrtest::ModuleFrame("SOFF", {0});
    EXPECT_EQ(KVR_Lumavo::Lumavo_TxData(h, frame.data(), static_cast<int>(frame.size()), 1), 1);
    EXPECT_TRUE(sotest::Boxes().empty());
}

} // namespace
