// kmrsim as a peer on a real pseudo-terminal: a raw client exchanges frames with it, and
// every fault option is held against what actually arrives on the wire.
#include "calibration/calibration_image.h"
#include "raw_port.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using kmrtest::Bytes;
using kmrtest::SimProcess;
using RawClient = kmrtest::RawPort;

namespace {

// The module's port is the COM6 entry inside the simulator's com folder.
std::string modulePath(const SimProcess &sim) {
    return sim.comDir() + "/COM6";
}

// A clean exit also means a sanitizer build of the simulator found nothing to report.
void expectCleanExit(SimProcess &sim) {
    // stop returns a wait status; the test requires both a normal exit and exit code zero.
    const int status = sim.stop();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

std::string text(const Bytes &b, size_t at, size_t size) {
    std::string s;
    // Copies at most size bytes starting at at and stops at the first zero, so a NUL-padded field
    // yields just its text.
    for (size_t i = at; i < at + size && b[i] != 0; ++i)
        s += static_cast<char>(b[i]);
    return s;
}

// Fetches all eight pages and places each by the page number its reply carries.
kmrsim::CalImage fetchImage(RawClient &c, std::vector<uint16_t> *order = nullptr) {
    kmrsim::CalImage img{};
    for (uint16_t p = 0; p < 8; ++p) {
        // The third request word is the page number. The reply count 2051 covers three status
        // words plus 2048 words (4096 bytes) of page data, and reply word 2 echoes the page
        // served.
        kmrtest::RawReply r = c.exchange("CTAB", {0, 0, p});
        EXPECT_EQ(r.word, "CTAB");
        EXPECT_TRUE(r.checksumOk);
        EXPECT_EQ(r.count, 2051);
        const uint16_t page = r.wordAt(2);
        if (order)
            order->push_back(page);
        // A page is copied only when its number is in range and its body is full length; otherwise
        // its slot stays zero and a later CRC check fails.
        if (page < 8 && r.body.size() == 6 + 4096)
            std::copy(r.body.begin() + 6, r.body.end(), img.begin() + page * 4096);
    }
    return img;
}

bool crcMatches(const kmrsim::CalImage &transmitted) {
    // The CRC is checked after swapPairsFrom400: the Modbus CRC of bytes 0..32765 must equal the
    // last two bytes read big-endian.
    kmrsim::CalImage s = kmrsim::swapPairsFrom400(transmitted);
    return kmrsim::crc16Modbus(s.data(), 32766) == (s[32766] << 8 | s[32767]);
}

} // namespace

TEST(SimPty, AnswersTheBaseCommands) {
    SimProcess sim({"--model", "3", "--band", "OB", "--temperature", "31.4", "--no-laser"});
    // rfind with position 0 checks that the ready line begins with this text.
    EXPECT_EQ(sim.readyLine().rfind("kmrsim ready: module COM6", 0), 0u) << sim.readyLine();
    RawClient c(modulePath(sim));

    c.send(kmrtest::ModuleFrame("SOFF", {0}));
    // Traced: start byte 0xAA, "SOFF", count 0x0001, status 0x0000, then a checksum of
    // 0x53+0x4F+0x46+0x46+0x01 = 303 = 0x012F, the sum of every byte after the start byte.
    EXPECT_EQ(c.readBytes(11, 2000ms),
              (Bytes{0xAA, 0x53, 0x4F, 0x46, 0x46, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2F}));

    kmrtest::RawReply ckin = c.exchange("CKIN", {0});
    EXPECT_EQ(ckin.word, "CKIN");
    ASSERT_EQ(ckin.count, 2);
    EXPECT_EQ(ckin.wordAt(0), 0);
    // Only the low byte of word 1 reports light. With no laser simulated and no --no-light, it is
    // 1.
    EXPECT_EQ(ckin.wordAt(1) & 0xFF, 1);

    kmrtest::RawReply info = c.exchange("SNFV", {0});
    ASSERT_EQ(info.count, 41); // status + 80 bytes: reply bytes 9..88
    EXPECT_TRUE(info.checksumOk);
    // Skipping the two status bytes leaves the 80-byte identity block, whose fixed-width fields
    // start at offsets 0, 20, 40, 50, 58 and 70.
    const Bytes id(info.body.begin() + 2, info.body.end());
    EXPECT_EQ(text(id, 0, 20), "KMROB-100M");
    // Characters 3 and 4 of the model name carry the --band value.
    EXPECT_EQ(text(id, 0, 20).substr(3, 2), "OB");
    EXPECT_FALSE(text(id, 20, 20).empty());
    const std::string date = text(id, 40, 10);
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    EXPECT_FALSE(text(id, 50, 8).empty());
    EXPECT_FALSE(text(id, 58, 12).empty());
    // --temperature 31.4 arrives in tenths, 314, big-endian.
    EXPECT_EQ(id[70] << 8 | id[71], 314); // reply bytes 79-80

    kmrtest::RawReply sson = c.exchange("SSON", {0});
    EXPECT_EQ(sson.word, "SSON");
    EXPECT_EQ(sson.wordAt(0), 0);
    expectCleanExit(sim);
}

TEST(SimPty, UnknownAndDamagedCommandsGetANonZeroStatus) {
    SimProcess sim;
    RawClient c(modulePath(sim));
    // ABCD is no known command, yet the reply echoes the word and carries a valid checksum.
    kmrtest::RawReply r = c.exchange("ABCD", {7, 8});
    EXPECT_EQ(r.word, "ABCD");
    EXPECT_NE(r.wordAt(0), 0);
    EXPECT_TRUE(r.checksumOk);

    Bytes bad = kmrtest::ModuleFrame("CKIN", {0});
    // Flipping the low checksum bit damages the frame; the simulator still answers under the same
    // word.
    bad.back() ^= 1;
    c.send(bad);
    r = c.readReply();
    EXPECT_EQ(r.word, "CKIN");
    EXPECT_NE(r.wordAt(0), 0);

    // Page 8 is past the last page (7), so the reply holds only a status word.
    kmrtest::RawReply page8 = c.exchange("CTAB", {0, 0, 8});
    EXPECT_EQ(page8.word, "CTAB");
    EXPECT_NE(page8.wordAt(0), 0);
    EXPECT_EQ(page8.count, 1);
}

// The line is raw both ways: bytes a cooked tty would translate or swallow pass untouched.
TEST(SimPty, LineIsRawBothWays) {
    SimProcess sim;
    RawClient c(modulePath(sim));
    // These words put CR, LF, XON and XOFF bytes on the wire, all of which a cooked line would
    // translate or swallow.
    kmrtest::RawReply r = c.exchange("SOFF", {0x0D0A, 0x1113, 0x0A0D});
    EXPECT_EQ(r.word, "SOFF");
    EXPECT_EQ(r.wordAt(0), 0); // a translated byte would have spoilt the checksum
    // The calibration image checks the reverse direction: any byte altered on its way to the
    // client breaks the CRC.
    const kmrsim::CalImage img = fetchImage(c);
    EXPECT_TRUE(crcMatches(img));
}

TEST(SimPty, NoLightOption) {
    SimProcess sim({"--no-light", "--no-laser"});
    RawClient c(modulePath(sim));
    kmrtest::RawReply r = c.exchange("CKIN", {0});
    EXPECT_EQ(r.wordAt(0), 0);
    EXPECT_EQ(r.wordAt(1) & 0xFF, 0);
}

// With the laser simulated the module sees light only while the laser emits.
TEST(SimPty, LaserInputFollowsTheSimulatedLaser) {
    SimProcess sim;
    ASSERT_NE(sim.readyLine().find("laser COM7"), std::string::npos) << sim.readyLine();
    RawClient module(modulePath(sim));
    RawClient laser(sim.comDir() + "/COM7");
    EXPECT_EQ(module.exchange("CKIN", {0}).wordAt(1) & 0xFF, 0);
    EXPECT_EQ(laser.exchange("LSON", {}).word, "LSON");
    EXPECT_EQ(module.exchange("CKIN", {0}).wordAt(1) & 0xFF, 1);
    EXPECT_EQ(laser.exchange("LSOF", {}).word, "LSOF");
    EXPECT_EQ(module.exchange("CKIN", {0}).wordAt(1) & 0xFF, 0);
    expectCleanExit(sim);
}

TEST(SimPty, SilentFaultAnswersNothing) {
    SimProcess sim({"--fault", "silent", "--trace"});
    RawClient c(modulePath(sim));
    c.send(kmrtest::ModuleFrame("CKIN", {0}));
    // No byte arrives within 400 ms, yet the trace shows the request was received, so the silence
    // comes from the fault and not from a lost frame.
    EXPECT_TRUE(c.readBytes(1, 400ms).empty());
    EXPECT_NE(sim.output().find("rx CKIN"), std::string::npos);
}

TEST(SimPty, FaultOnLimitsReplyFaultsToNamedCommands) {
    SimProcess sim({"--fault", "silent", "--fault-on", "SNFV"});
    RawClient c(modulePath(sim));
    // CKIN is not named by --fault-on, so it is answered normally.
    EXPECT_EQ(c.exchange("CKIN", {0}).word, "CKIN");
    c.send(kmrtest::ModuleFrame("SNFV", {0}));
    EXPECT_TRUE(c.readBytes(1, 400ms).empty());
}

TEST(SimPty, BadChecksumFaultIsOffByOne) {
    SimProcess sim({"--fault", "bad-checksum"});
    RawClient c(modulePath(sim));
    kmrtest::RawReply r = c.exchange("SOFF", {0});
    EXPECT_FALSE(r.checksumOk);
    // 0x012F is the correct SOFF checksum; the fault adds one.
    EXPECT_EQ(r.checksum, 0x012F + 1);
}

TEST(SimPty, GarbageBeforeFaultSendsNoiseThenTheFrame) {
    SimProcess sim({"--fault", "garbage-before", "--garbage-bytes", "9"});
    RawClient c(modulePath(sim));
    kmrtest::RawReply r = c.exchange("CKIN", {0});
    EXPECT_EQ(r.word, "CKIN");
    EXPECT_TRUE(r.checksumOk);
    // --garbage-bytes sets exactly how many noise bytes precede the frame.
    ASSERT_EQ(r.noiseBefore.size(), 9u);
    for (uint8_t b : r.noiseBefore)
        EXPECT_NE(b, 0xAA);
    // The pause between noise and frame lets a reader drop the noise on its own.
    EXPECT_GE(c.longestGap(), 30ms);
    expectCleanExit(sim);
}

TEST(SimPty, HangUpFaultClosesTheLineInsteadOfAnswering) {
    SimProcess sim({"--fault", "hang-up", "--fault-on", "SNFV"});
    RawClient c(modulePath(sim));
    EXPECT_EQ(c.exchange("CKIN", {0}).word, "CKIN"); // other commands are answered
    // A second, non-blocking descriptor, opened before SNFV is sent, lets poll and read observe
    // the hang-up directly without blocking.
    const int fd = ::open(modulePath(sim).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    c.send(kmrtest::ModuleFrame("SNFV", {0}));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_NE(p.revents & POLLHUP, 0) << "the line is hung up, not answered";
    uint8_t byte = 0;
    // After the hang-up, read returns 0 or -1, never a byte.
    EXPECT_LE(::read(fd, &byte, 1), 0);
    ::close(fd);
    expectCleanExit(sim);
}

TEST(SimPty, SplitPauseFaultStopsHalfwayThroughTheBody) {
    SimProcess sim({"--fault", "split-pause"});
    RawClient c(modulePath(sim));
    c.send(kmrtest::ModuleFrame("SNFV", {0}));
    // The SNFV reply is 1+4+2+82+2 = 91 bytes. The first read must get more than the 7 header
    // bytes but stop short of the whole frame.
    Bytes first = c.readBytes(91, 400ms);
    EXPECT_GT(first.size(), 7u);
    EXPECT_LT(first.size(), 91u);
    Bytes rest = c.readBytes(91 - first.size(), 1500ms);
    EXPECT_EQ(first.size() + rest.size(), 91u);
    // The pause inside the body lasts at least 600 ms.
    EXPECT_GE(c.longestGap(), 600ms);
}

// Pairs a trig fault spec with the status its TRIG reply must carry.
struct TrigCase {
    const char *fault;
    uint16_t status;
};

class SimPtyTrig : public ::testing::TestWithParam<TrigCase> {};

TEST_P(SimPtyTrig, AnswersTrigInsteadOfTheReply) {
    SimProcess sim({"--fault", GetParam().fault, "--trig-on", "CKIN"});
    RawClient c(modulePath(sim));
    kmrtest::RawReply r = c.exchange("CKIN", {0});
    EXPECT_EQ(r.word, "TRIG");
    EXPECT_EQ(r.count, 1);
    // The TRIG reply has one word, the number taken from the fault spec.
    EXPECT_EQ(r.wordAt(0), GetParam().status);
    EXPECT_TRUE(r.checksumOk);
    EXPECT_EQ(c.exchange("SNFV", {0}).word, "SNFV"); // other commands answer normally
}

// Without --trig-on a trig fault waits for the sweep command; the rest answer normally.
TEST(SimPty, TrigFaultTargetsTheSweepByDefault) {
    SimProcess sim({"--fault", "trig5", "--no-laser"});
    RawClient c(modulePath(sim));
    EXPECT_EQ(c.exchange("CKIN", {0}).word, "CKIN");
    // TLSS is the sweep command, and with no --trig-on it is the one the trig fault answers.
    kmrtest::RawReply r = c.exchange("TLSS", {0x0201, 1000, 1000, 0, 20000});
    EXPECT_EQ(r.word, "TRIG");
    EXPECT_EQ(r.wordAt(0), 5);
}

// Both the trigN and trig=N spellings are covered; each test is named after its status.
INSTANTIATE_TEST_SUITE_P(Statuses, SimPtyTrig,
                         ::testing::Values(TrigCase{"trig4", 4}, TrigCase{"trig5", 5},
                                           TrigCase{"trig9", 9}, TrigCase{"trig=12", 12}),
                         [](const auto &info) {
                             return "status" + std::to_string(info.param.status);
                         });

TEST(SimPty, ServesAConsistentCalibrationImage) {
    for (const char *model : {"0", "4"}) {
        SimProcess sim({"--model", model, "--clock-kind", "2"});
        RawClient c(modulePath(sim));
        std::vector<uint16_t> order;
        const kmrsim::CalImage img = fetchImage(c, &order);
        EXPECT_EQ(order, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(crcMatches(img));
        // The test expects byte 169 to equal the --model value and bytes 148-149, big-endian, to
        // equal --clock-kind 2.
        EXPECT_EQ(img[169], std::stoi(model));
        EXPECT_EQ(img[148] << 8 | img[149], 2);
    }
}

TEST(SimPty, CorruptCalByteFlipsExactlyThatByte) {
    SimProcess good({"--model", "1"});
    // Both simulators use the same model, so their images can be compared byte for byte.
    SimProcess bad({"--model", "1", "--fault", "corrupt-cal-byte=5000"});
    RawClient cg(modulePath(good)), cb(modulePath(bad));
    const kmrsim::CalImage a = fetchImage(cg), b = fetchImage(cb);
    EXPECT_TRUE(crcMatches(a));
    EXPECT_FALSE(crcMatches(b));
    for (size_t i = 0; i < a.size(); ++i) {
        if (i == 5000) {
            // The fault XORs that one byte with 0xFF. Elsewhere ASSERT stops at the first mismatch
            // instead of reporting up to 32767 failures.
            EXPECT_EQ(a[i] ^ 0xFF, b[i]);
        } else {
            ASSERT_EQ(a[i], b[i]) << i;
        }
    }
}

TEST(SimPty, PageOrderServesOtherPagesUnderTheirOwnNumbers) {
    SimProcess plain;
    RawClient cp(modulePath(plain));
    const kmrsim::CalImage reference = fetchImage(cp);

    struct Case {
        std::vector<std::string> args;
        std::vector<uint16_t> order;
    };
    // Plain page-order serves 6..0 and then 7, matching servedPage in the fault-plan test; an
    // explicit list is served as written.
    const Case cases[] = {
        {{"--fault", "page-order"}, {6, 5, 4, 3, 2, 1, 0, 7}},
        {{"--fault", "page-order=7,1,2,3,4,5,6,0"}, {7, 1, 2, 3, 4, 5, 6, 0}},
    };
    for (const Case &k : cases) {
        SimProcess sim(k.args);
        RawClient c(modulePath(sim));
        std::vector<uint16_t> order;
        const kmrsim::CalImage img = fetchImage(c, &order);
        EXPECT_EQ(order, k.order);
        // fetchImage places each page by the number in its reply, so the image matches the
        // reference despite the order.
        EXPECT_EQ(img, reference); // every page arrived, each under its own number
    }
}

TEST(SimPty, SilentAfterPagesStopsAnsweringEverything) {
    SimProcess sim({"--fault", "silent-after-pages=3", "--trace"});
    RawClient c(modulePath(sim));
    for (uint16_t p = 0; p < 3; ++p)
        EXPECT_EQ(c.exchange("CTAB", {0, 0, p}).wordAt(2), p);
    c.send(kmrtest::ModuleFrame("CTAB", {0, 0, 3}));
    // After three pages the simulator goes silent, even for the non-CTAB SSON, although the trace
    // shows SSON arrived.
    EXPECT_TRUE(c.readBytes(1, 400ms).empty());
    c.send(kmrtest::ModuleFrame("SSON", {0}));
    EXPECT_TRUE(c.readBytes(1, 300ms).empty());
    EXPECT_NE(sim.output().find("rx SSON"), std::string::npos);
}

TEST(SimPty, PacedModeTakesTheWireTime) {
    SimProcess sim({"--paced"});
    RawClient c(modulePath(sim));
    const auto t0 = kmrtest::RawPort::Clock::now();
    kmrtest::RawReply r = c.exchange("CTAB", {0, 0, 0});
    const auto took = kmrtest::RawPort::Clock::now() - t0;
    EXPECT_EQ(r.body.size(), 4102u);
    // 4111 bytes at 92,160 bytes/s; the request's own wire time is not simulated.
    EXPECT_GE(took, std::chrono::microseconds(44600));
    // The upper bound separates paced timing from a stall.
    EXPECT_LT(took, 400ms);
    expectCleanExit(sim);
}

TEST(SimPty, ExternalClockModelWritesFclkAndStopCleansUp) {
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--model", "2"});
    const std::string line = sim->readyLine();
    // The ready line ends with " fclk " and a path, so the six characters after the match are
    // skipped.
    const auto at = line.find(" fclk ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string fclk = line.substr(at + 6);
    EXPECT_TRUE(std::filesystem::exists(fclk));
    EXPECT_GT(std::filesystem::file_size(fclk), 40u + 8 * 100);
    const std::string link = modulePath(*sim);
    // With model 2 the module port is a symlink; stopping the simulator must remove both the link
    // and the fclk file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    expectCleanExit(*sim);
    // symlink_status reports a link even when its target is gone, so a dangling link would still
    // fail this check.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(std::filesystem::exists(fclk));
}

TEST(SimPty, FclkOutPathIsKept) {
    // The process id in the file name keeps concurrent test runs apart.
    const std::string path = std::filesystem::temp_directory_path() /
                             ("kmrsim-test-" + std::to_string(getpid()) + ".fclk");
    {
        SimProcess sim({"--model", "5", "--clock-kind", "2", "--fclk-out", path});
        EXPECT_NE(sim.readyLine().find(path), std::string::npos);
    }
    // The inner scope has already destroyed the simulator, so the file named by --fclk-out
    // survives it.
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

TEST(SimPty, BadOptionsAreRefused) {
    // Each bad option, including the misspelt --fualt, makes SimProcess throw runtime_error within
    // 3000 ms.
    for (std::vector<std::string> args : {std::vector<std::string>{"--fault", "nonsense"},
                                          {"--model", "x"},
                                          {"--fault", "corrupt-cal-byte=40000"},
                                          {"--band", "C"},
                                          {"--fualt", "silent"}})
        EXPECT_THROW(SimProcess sim(args, 3000ms), std::runtime_error) << args[0] << " " << args[1];
}
