// The measuring commands through the module's dispatcher: the sweep reply and its first
// block, block requests, logging, the trigger time-out and the block-sequence faults.
#include "mini_decoder.h"

#include "physics/physical_calibration.h"
#include "physics/scan_commands.h"
#include "physics/scan_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace kmrsim;

namespace {

// Encodes the words to bytes and feeds them through a FrameReader, so the dispatcher receives a
// frame exactly as wire decoding would produce it from a port.
wire::Frame frameOf(const std::string &word, const std::vector<uint16_t> &words) {
    wire::FrameReader r;
    const wire::Bytes b = wire::encodeWords(word, words);
    r.feed(b.data(), b.size());
    return *r.next();
}

// Members are initialised in declaration order, so truthPath must stay declared before world:
// world's initialiser passes truthPath to parse. The dispatcher is default-built and only gains
// the scan commands in the constructor body.
struct Rig {
    explicit Rig(std::vector<std::string> args, int model = 0, int kind = 0)
        : truthPath("/tmp/kmrsim-scan-test-" + std::to_string(getpid()) + ".json"),
          world(parse(args, truthPath)), content(physicalCalibrationContent(model, kind)) {
        RegisterScanCommands(dispatcher, world, content);
    }
    // The truth path carries the process id, so test processes running side by side each write and
    // remove their own file.
    ~Rig() { std::remove(truthPath.c_str()); }

    static SimOptions parse(std::vector<std::string> args, const std::string &truth) {
        // Prepends a program name and --truth-out, so each Rig's truth file goes to its own path
        // and not the default one.
        args.insert(args.begin(), {"kmrsim", "--truth-out", truth});
        // These pointers point into args, which lives until parse returns.
        std::vector<const char *> argv;
        for (const auto &a : args)
            argv.push_back(a.c_str());
        return SimOptions::parse(static_cast<int>(argv.size()), argv.data());
    }

    std::vector<Reply> send(const std::string &word, const std::vector<uint16_t> &words) {
        return dispatcher.dispatch(frameOf(word, words));
    }
    // TLSS for a fixed-count sweep: first kind, average, count, first block, rate.
    std::vector<Reply> sweep(int firstKind, int average, int count, uint32_t rate) {
        // The first kind goes in the high byte and the average in the low byte: kind 2 with
        // average 3 gives 0x0203. The 32-bit rate is split high word then low word: 18000 gives 0
        // and 18000, 70000 gives 1 and 4464.
        const uint16_t w0 = static_cast<uint16_t>(firstKind << 8 | (average & 0xFF));
        return send("TLSS",
                    {w0, static_cast<uint16_t>(count), static_cast<uint16_t>(std::min(count, 5000)),
                     static_cast<uint16_t>(rate >> 16), static_cast<uint16_t>(rate)});
    }

    std::string truthPath;
    SimWorld world;
    CalibrationContent content;
    ModuleDispatcher dispatcher;
};

uint16_t word(const Reply &r, size_t i) {
    // Reads word i big-endian from the payload: bytes 0x12, 0x34 give 0x1234. In a block reply,
    // words 0 to 2 are offset, reading and count, and samples start at word 3.
    return static_cast<uint16_t>(r.payload[2 * i] << 8 | r.payload[2 * i + 1]);
}

TEST(ScanCommands, SweepAnswersWithTheFirstBlockThenServesTheRest) {
    Rig rig({"--noise", "off"});
    // 9000 samples make the first block 5000 long, the per-frame cap, so the payload is 3 + 5000
    // words.
    auto replies = rig.sweep(kCodeRefc, 1, 9000, 18000);
    ASSERT_EQ(replies.size(), 1u);
    const Reply &first = replies[0];
    EXPECT_EQ(first.word, "REFC");
    EXPECT_EQ(word(first, 0), 0);
    EXPECT_EQ(static_cast<int16_t>(word(first, 1)), rig.content.operatingReading);
    EXPECT_EQ(word(first, 2), 5000);
    EXPECT_EQ(first.payload.size(), 2u * (3 + 5000));

    // The rest of the channel, and a request running past the end is cut to what exists.
    auto rest = rig.send("REFC", {5000, 5000});
    ASSERT_EQ(rest.size(), 1u);
    // Offset 5000 plus 5000 asked runs past 9000, so only 4000 come back.
    EXPECT_EQ(word(rest[0], 2), 4000);
    // The clock channel of the same sweep is served too, with no new TLSS.
    auto clock = rig.send("RULE", {0, 5000});
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0].word, "RULE");
    EXPECT_EQ(word(clock[0], 2), 5000);
    // Two requests for the same samples give the same words: one sweep, stored.
    auto again = rig.send("REFC", {5000, 10});
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(word(again[0], 3 + i), word(rest[0], 3 + i));
}

TEST(ScanCommands, RefusalsAndTrigger) {
    Rig rig({});
    // A block before any sweep, and sweep frames the module cannot carry out.
    EXPECT_EQ(rig.send("SIGN", {0, 100})[0].statusWord(), kStatusNoSweep);
    // A count of 0, a rate of 0 and a first kind of 5 are each refused before any sweep runs.
    EXPECT_EQ(rig.sweep(kCodeSign, 1, 0, 10000)[0].statusWord(), kStatusBadParameters);
    EXPECT_EQ(rig.sweep(kCodeSign, 1, 1000, 0)[0].statusWord(), kStatusBadParameters);
    EXPECT_EQ(rig.sweep(5, 1, 1000, 1000)[0].statusWord(), kStatusBadParameters);
    // A simulated laser that is not sweeping never triggers the module.
    rig.world.laserSimulated = true;
    rig.world.laser.emissionOn = true;
    rig.world.laser.sweeping = false;
    auto r = rig.sweep(kCodeSign, 1, 1000, 10000);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].word, "TRIG");
    EXPECT_EQ(r[0].statusWord(), kTrigTriggerTimeout);
    rig.world.laser.sweeping = true;
    EXPECT_EQ(rig.sweep(kCodeSign, 1, 1000, 10000)[0].word, "SIGN");
}

TEST(ScanCommands, SweepFollowsTheSimulatedLaser) {
    Rig rig(
        {"--noise", "off", "--device", "dwdm", "--sweep-start", "1500", "--sweep-stop", "1600"});
    rig.world.laserSimulated = true;
    rig.world.laser.emissionOn = true;
    rig.world.laser.sweeping = true;
    rig.world.laser.sweepStartNm = 1556.0;
    rig.world.laser.sweepStopNm = 1557.0;
    rig.world.laser.sweepSpeedNmPerS = 10.0;
    // 1000 samples at 10,000 a second last 0.1 s, the time the laser takes for 1 nm at 10 nm/s, so
    // the block spans the whole laser sweep.
    auto r = rig.sweep(kCodeSign, 1, 1000, 10000); // 1 nm in 0.1 s
    ASSERT_EQ(r[0].word, "SIGN");
    // The band at 192.6 THz (1556.55 nm) shows where the laser's sweep puts it.
    const SweepPlan plan{1556.0, 1557.0, 10.0};
    const double centre = kLightNmTHz / 192.6;
    int at = 0;
    // The first sample whose planned wavelength reaches the band centre.
    while (plan.wavelengthAt(at / 10000.0) < centre)
        ++at;
    auto dbm = [&](int i) {
        return physicstest::levelToDbm(
            rig.content, physicstest::Sign,
            physicstest::decodeWord(rig.content, physicstest::Sign, word(r[0], 3 + i)), 20);
    };
    const LaserSpectrum laser;
    EXPECT_NEAR(dbm(at), laser.powerDbm(centre) - 1.2, 0.01);
    int between = 0; // halfway to the next band down the grid
    // Between bands, the level must be more than 30 dB under the laser power there.
    while (plan.wavelengthAt(between / 10000.0) < 1556.15)
        ++between;
    EXPECT_LT(dbm(between), laser.powerDbm(1556.15) - 30.0);
}

TEST(ScanCommands, PacedSweepTakesTheAveragedSweepTime) {
    Rig paced({"--paced"});
    // The expected time is 3 × 2000 / 1000 = 6 s. The delay is held in (5 s, 6 s] because
    // computing time is subtracted.
    auto r = paced.sweep(kCodeSign, 3, 2000, 1000);
    // 3 x 2000 samples at 1000 a second, less the time spent working them out.
    EXPECT_LE(r[0].delay, std::chrono::microseconds(6000000));
    EXPECT_GT(r[0].delay, std::chrono::microseconds(5000000));
    Rig fast({});
    // Without --paced the reply carries no delay.
    EXPECT_EQ(fast.sweep(kCodeSign, 3, 2000, 1000)[0].delay, std::chrono::microseconds(0));
}

struct BlockFaultCase {
    const char *fault;
    int at;
};

class BlockFaults : public ::testing::TestWithParam<BlockFaultCase> {};

TEST_P(BlockFaults, HitOnlyTheChosenRequestOfEachSweep) {
    const auto [fault, at] = GetParam();
    Rig rig({"--block-fault", fault, "--block-fault-at", std::to_string(at)});
    for (int sweep = 0; sweep < 2; ++sweep) {
        // Each sweep restarts the request count, so the fault hits the same request number in both
        // rounds.
        ASSERT_EQ(rig.sweep(kCodeRefc, 1, 20000, 20000).size(), 1u);
        for (int n = 1; n <= 4; ++n) {
            // n % 4 gives offsets 5000, 10000, 15000 and 0 for n = 1..4. Only request n == at is
            // faulted.
            auto r = rig.send("REFC", {static_cast<uint16_t>(5000 * (n % 4)), 5000});
            const bool hit = (n == at);
            if (std::string(fault) == "silent") {
                // A silent fault drops the reply. bad-checksum still replies, with corruptChecksum
                // set.
                EXPECT_EQ(r.empty(), hit) << "request " << n;
            } else {
                ASSERT_EQ(r.size(), 1u);
                EXPECT_EQ(r[0].corruptChecksum, hit) << "request " << n;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SilentAndChecksum, BlockFaults,
                         ::testing::Values(BlockFaultCase{"silent", 1}, BlockFaultCase{"silent", 3},
                                           BlockFaultCase{"bad-checksum", 2}));

struct LogCase {
    int model;
    int channel; // 0 CH-1, 3 CH-2
    const char *device;
    double nm;
};

class PowerMeter : public ::testing::TestWithParam<LogCase> {};

TEST_P(PowerMeter, FirstValueLessItsOffsetIsThePowerAtTheLaserWavelength) {
    // Channel 0 is read as Sign and channel 3 as Tias.
    const auto [model, channel, device, nm] = GetParam();
    Rig rig({"--noise", "off", "--device", device}, model, 1);
    rig.world.laserSimulated = true;
    rig.world.laser.emissionOn = true;
    rig.world.laser.wavelengthNm = nm;
    // The test requires word 0 to be 0 and word 1 to be 3, and reads the first logged value from
    // word 2.
    auto r = rig.send("DLOG", {5, 3, static_cast<uint16_t>(channel)});
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(word(r[0], 0), 0);
    ASSERT_EQ(word(r[0], 1), 3);
    const bool ch2 = channel == 3;
    const physicstest::Channel ch = ch2 ? physicstest::Tias : physicstest::Sign;
    // The offset is divided by 256.0: a stored 512 comes to 2.0 dB.
    const double offset = (ch2 ? rig.content.powerOffsetB : rig.content.powerOffsetA) / 256.0;
    // A logged value is already a level; before any block the reader's reading is 0.
    const double dbm = physicstest::levelToDbm(rig.content, ch, word(r[0], 2), 0) - offset;
    // A separate ScanModule on the same world and options gives the expected power without going
    // through the dispatcher.
    ScanModule probe(rig.world, rig.content, ScanOptions::fromOptions(rig.world.options));
    double truth = probe.laser().powerDbm(nm) + probe.device().transmissionDb(nm);
    if (ch2)
        truth += probe.physics().ch2DifferenceDb(nm);
    // The reader's reading of 0 against the module's 2.0 costs at most 0.01 dB.
    EXPECT_NEAR(dbm, truth, 0.02);
    // Emission off: nothing but the detector's floor (a log-coded word bottoms out at one
    // count, about -41 dBm).
    rig.world.laser.emissionOn = false;
    // With emission off, the same request must read below -40 dBm.
    auto dark = rig.send("DLOG", {5, 1, static_cast<uint16_t>(channel)});
    EXPECT_LT(physicstest::levelToDbm(rig.content, ch, word(dark[0], 2), 0), -40.0);
}

INSTANTIATE_TEST_SUITE_P(ChannelsAndDevices, PowerMeter,
                         ::testing::Values(LogCase{0, 0, "thru", 1550.0},
                                           LogCase{1, 0, "dwdm", 1553.33},
                                           LogCase{1, 3, "thru", 1600.0},
                                           LogCase{5, 3, "notch", 1550.35},
                                           LogCase{2, 0, "notch", 1550.3}));

TEST(ScanCommands, BadOptionsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--device", "mirror"},      {"--noise", "maybe"},      {"--saturate", "ch4"},
        {"--clock-fault", "wobbly"}, {"--block-fault", "late"}, {"--block-fault-at", "0"},
        {"--sweep-speed", "0"},      {"--reading", "40000"},    {"--seed", "x"}};
    // Each pair must make option parsing throw while the Rig is built. The message names the pair
    // that did not throw.
    for (const auto &args : bad)
        EXPECT_ANY_THROW(Rig rig(args)) << args[0] << " " << args[1];
}

} // namespace
