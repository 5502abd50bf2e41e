// Ctrl-C during a sweep: kmr stops the scan and the laser's sweep, exits 130 within a
// second, writes nothing and leaves an existing output file as it was. The simulator's
// trace shows module and laser idle afterwards.
#include "kmr_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

using namespace kmrtest;
using namespace std::chrono_literals;

// The laser's command words in its trace lines ("rx laser AA 53 57 53 54 ..."), in order.
std::vector<std::string> LaserCommands(const std::string &trace) {
    std::vector<std::string> words;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("rx laser AA ", 0) != 0 || line.size() < 12 + 12)
            continue;
        std::string word;
        for (int i = 0; i < 4; ++i)
            word += static_cast<char>(std::stoi(line.substr(12 + 3 * i, 2), nullptr, 16));
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> ModuleCommands(const std::string &trace) {
    std::vector<std::string> words;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("rx ", 0) == 0 && line.rfind("rx laser", 0) != 0)
            words.push_back(line.substr(3, 4));
    return words;
}

// The promise is 1 s; a sanitized kmr runs several times slower than the one users get.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kInterruptBound = 3s;
#else
constexpr auto kInterruptBound = 1s;
#endif

TEST(KmrInterrupt, CtrlCDuringASweepStopsEverythingAndWritesNothing) {
    // Paced: a 2.5 s sweep, as long as a real one takes.
    SimProcess sim({"--device", "thru", "--paced", "--trace"});
    const std::string dir = sim.comDir();
    const std::string out = dir + "/kept.csv";
    std::ofstream(out) << "an earlier measurement\n";

    ChildProcess kmr({KMR_BIN, "measure", "--module", "COM6", "--laser", "COM7", "--start", "1520",
                      "--stop", "1570", "--speed", "20", "--points", "20001", "--out", out},
                     {"KMR_COM_DIR=" + dir});
    // Interrupt once the module was told to sweep.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (sim.output().find("rx TLSS") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && !kmr.wait(0ms))
        std::this_thread::sleep_for(5ms);
    ASSERT_NE(sim.output().find("rx TLSS"), std::string::npos) << kmr.err();
    std::this_thread::sleep_for(300ms); // well inside the sweep
    const auto interrupted = std::chrono::steady_clock::now();
    kmr.signal(SIGINT);
    ASSERT_TRUE(kmr.wait(5s));
    const auto took = std::chrono::steady_clock::now() - interrupted;
    EXPECT_LT(took, kInterruptBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    EXPECT_EQ(kmr.exitCode(), 130) << kmr.err();
    EXPECT_EQ(LineCount(kmr.err()), 1u) << kmr.err();
    EXPECT_EQ(kmr.out(), "");
    EXPECT_EQ(ReadText(out), "an earlier measurement\n");
    for (const std::string &name : FilesIn(dir))
        EXPECT_EQ(name.find(".kmr-"), std::string::npos) << name;

    // The module ends the sweep it was given; nobody asks it for data afterwards.
    std::this_thread::sleep_for(3s);
    const std::string trace = sim.output();
    const auto module = ModuleCommands(trace);
    ASSERT_FALSE(module.empty());
    const auto lastSweep = std::find(module.rbegin(), module.rend(), "TLSS");
    ASSERT_NE(lastSweep, module.rend());
    for (auto it = module.rbegin(); it != lastSweep; ++it)
        EXPECT_TRUE(*it != "SIGN" && *it != "REFC" && *it != "RULE" && *it != "TIAS") << *it;
    // ... and it was told to go idle.
    EXPECT_NE(std::find(module.rbegin(), lastSweep, "SOFF"), lastSweep) << trace;
    // The laser's sweep was stopped after it was started, and its emission switched off
    // again (kmr switched it on).
    const auto laser = LaserCommands(trace);
    const auto started = std::find(laser.rbegin(), laser.rend(), "SWST");
    ASSERT_NE(started, laser.rend()) << trace;
    EXPECT_NE(std::find(laser.rbegin(), started, "SWSP"), started) << "sweep never stopped";
    EXPECT_EQ(laser.back(), "LSOF");
}

} // namespace
