// The simulated laser's answers and what they leave in the world the module reads.
#include "laser/laser_protocol.h"

#include <gtest/gtest.h>

namespace kmrsim {
namespace {

// Feeds the whole buffer to a fresh FrameReader and takes its first frame. If none comes out, the
// test fails but still gets a default Frame, so later checks report instead of crashing.
wire::Frame Decode(const wire::Bytes &bytes) {
    wire::FrameReader reader;
    reader.feed(bytes.data(), bytes.size());
    auto f = reader.next();
    EXPECT_TRUE(f.has_value());
    return f ? *f : wire::Frame{};
}

// Builds an 11-word SWST block. Each picometre value is split high word first, and the speed goes
// in word 8. For example, 1510000 pm gives high word 23 (0x17) and low word 1510000 - 23*65536 =
// 2672.
wire::Frame SweepStart(uint32_t startPm, uint32_t stopPm, uint16_t speed) {
    return Decode(wire::encodeWords(
        "SWST", {1, static_cast<uint16_t>(startPm >> 16), static_cast<uint16_t>(startPm),
                 static_cast<uint16_t>(stopPm >> 16), static_cast<uint16_t>(stopPm), 0, 0, 0, speed,
                 100, 0}));
}

// Tuning carries only the target, as a high/low word pair of picometres. 1550123 pm reads back as
// 1550.123 nm.
wire::Frame GoTo(uint32_t pm) {
    return Decode(wire::encodeWords(
        "GOWL", {static_cast<uint16_t>(pm >> 16), static_cast<uint16_t>(pm & 0xFFFF)}));
}

class LaserProtocolTest : public ::testing::Test {
protected:
    // Every reply must pass its checksum and echo the command word. Because each Status call goes
    // through here, those two checks run on every exchange, including refused or damaged commands.
    wire::Frame Answer(const wire::Frame &command) {
        const wire::Frame reply = Decode(protocol.answer(command));
        EXPECT_TRUE(reply.checksumOk);
        EXPECT_EQ(reply.word, command.word);
        return reply;
    }
    uint16_t Status(const wire::Frame &command) { return Answer(command).wordAt(0); }

    // Declared before config and protocol so it is built first. protocol is given world.laser at
    // construction.
    SimWorld world{SimOptions{}};
    LaserConfig config; // 1500..1630 nm, at most 200 nm/s
    // Tests change config after this line and expect the replies to follow, so the protocol must
    // see config's current values rather than a copy taken here.
    LaserProtocol protocol{world.laser, config};
};

// Switching emission off while a sweep runs must also stop the sweep; the sweep start in between
// is only there to have a sweep to end.
TEST_F(LaserProtocolTest, EmissionFollowsOnAndOff) {
    EXPECT_EQ(Status(Decode(wire::encodeWords("LSON", {}))), kLaserOk);
    EXPECT_TRUE(world.laser.emissionOn);
    EXPECT_EQ(Status(SweepStart(1510000, 1600000, 50)), kLaserOk);
    EXPECT_EQ(Status(Decode(wire::encodeWords("LSOF", {}))), kLaserOk);
    EXPECT_FALSE(world.laser.emissionOn);
    EXPECT_FALSE(world.laser.sweeping); // no sweep without light
}

TEST_F(LaserProtocolTest, SweepStartSetsTheSweepTheModuleRuns) {
    // Picometres become nanometres by dividing by 1000, so 1600500 pm is read as 1600.5 nm, and
    // the speed word is taken as nm/s unchanged.
    EXPECT_EQ(Status(SweepStart(1510000, 1600500, 40)), kLaserOk);
    EXPECT_TRUE(world.laser.sweeping);
    EXPECT_DOUBLE_EQ(world.laser.sweepStartNm, 1510.0);
    EXPECT_DOUBLE_EQ(world.laser.sweepStopNm, 1600.5);
    EXPECT_DOUBLE_EQ(world.laser.sweepSpeedNmPerS, 40.0);
    EXPECT_EQ(Status(Decode(wire::encodeWords("SWSP", {}))), kLaserOk);
    EXPECT_FALSE(world.laser.sweeping);
}

// Each case breaks one of the config limits (1500..1630 nm, start before stop, speed from 1 to
// 200) or sends 3 words instead of 11. Each must be refused with kLaserOutOfRange and must leave
// the sweep fields as they were.
TEST_F(LaserProtocolTest, SweepOutsideTheLimitsIsRefusedAndChangesNothing) {
    const struct {
        const char *name;
        wire::Frame command;
    } cases[] = {
        {"start below range", SweepStart(1260000, 1600000, 20)},
        {"stop above range", SweepStart(1510000, 1640000, 20)},
        {"start after stop", SweepStart(1600000, 1510000, 20)},
        {"speed zero", SweepStart(1510000, 1600000, 0)},
        {"speed above limit", SweepStart(1510000, 1600000, 201)},
        {"short block", Decode(wire::encodeWords("SWST", {1, 0x17, 0}))},
    };
    // The fixture is not reset between cases, so a case that changed the laser would also show up
    // in every later case.
    for (const auto &c : cases) {
        EXPECT_EQ(Status(c.command), kLaserOutOfRange) << c.name;
        EXPECT_FALSE(world.laser.sweeping) << c.name;
        // 1520.0 is the start the world holds before any sweep is set, so any partial write of a
        // refused block shows here.
        EXPECT_DOUBLE_EQ(world.laser.sweepStartNm, 1520.0) << c.name;
    }
}

TEST_F(LaserProtocolTest, TuningChecksTheRangeAndEndsASweep) {
    // One picometre outside either end is refused, and the wavelength keeps its starting 1550.0
    // nm.
    EXPECT_EQ(Status(GoTo(1499999)), kLaserOutOfRange);
    EXPECT_EQ(Status(GoTo(1630001)), kLaserOutOfRange);
    EXPECT_DOUBLE_EQ(world.laser.wavelengthNm, 1550.0);
    // The status is ignored here; a sweep only has to be running for the tuning below to end it.
    Status(SweepStart(1510000, 1600000, 20));
    EXPECT_EQ(Status(GoTo(1550123)), kLaserOk);
    EXPECT_DOUBLE_EQ(world.laser.wavelengthNm, 1550.123);
    EXPECT_FALSE(world.laser.sweeping);
}

TEST_F(LaserProtocolTest, UnknownCommandAndBadChecksum) {
    EXPECT_EQ(Status(Decode(wire::encodeWords("XYZW", {}))), kLaserUnknownCommand);
    wire::Bytes bytes = wire::encodeWords("LSON", {});
    // Flipping one bit of the last byte is enough to make the decoded frame fail its checksum,
    // which the ASSERT confirms before the protocol sees the frame.
    bytes.back() ^= 0x01;
    wire::Frame damaged = Decode(bytes);
    ASSERT_FALSE(damaged.checksumOk);
    EXPECT_EQ(Status(damaged), kLaserBadChecksum);
    EXPECT_FALSE(world.laser.emissionOn); // a damaged command is not carried out
}

TEST_F(LaserProtocolTest, SweepSettingCodeIsReported) {
    // Set after the protocol was built; the reply is the status word followed by the code.
    config.sweepSettingCode = 1;
    const wire::Frame reply = Answer(Decode(wire::encodeWords("RDSW", {})));
    EXPECT_EQ(reply.wordCount(), 2u);
    EXPECT_EQ(reply.wordAt(0), kLaserOk);
    EXPECT_EQ(reply.wordAt(1), 1);
}

TEST_F(LaserProtocolTest, InformationBlockHasFortyTwoWords) {
    world.laser.emissionOn = true;
    const wire::Frame reply = Answer(Decode(wire::encodeWords("SNFV", {0})));
    ASSERT_EQ(reply.wordCount(), 42u);
    const wire::Bytes &p = reply.payload; // reply byte k is payload byte k - 7
    EXPECT_EQ(std::string(p.begin() + 2, p.begin() + 5), "TLS");
    EXPECT_EQ(std::string(p.begin() + 42, p.begin() + 52), "03/15/2024");
    // Word 37 follows emission, switched on above.
    EXPECT_EQ(reply.wordAt(37), 1); // state, reply bytes 81-82
    // Words 38-39 and 40-41 give the configured range in picometres, high word first.
    EXPECT_EQ(static_cast<uint32_t>(reply.wordAt(38)) << 16 | reply.wordAt(39), 1500000u);
    EXPECT_EQ(static_cast<uint32_t>(reply.wordAt(40)) << 16 | reply.wordAt(41), 1630000u);

    // Shrinking infoWordCount shortens the block to that many words.
    config.infoWordCount = 30;
    EXPECT_EQ(Answer(Decode(wire::encodeWords("SNFV", {0}))).wordCount(), 30u);
}

} // namespace
} // namespace kmrsim
