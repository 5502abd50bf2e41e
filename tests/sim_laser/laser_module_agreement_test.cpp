// The simulated laser and module share one world: the module sees light only while the
// laser emits, and its sweep triggers only while the laser sweeps.
#include "sim_process.h"
#include "wire/frame.h"

#include "comport/com_path.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using kmrsim::wire::Bytes;
using kmrsim::wire::Frame;

class RawPort {
public:
    explicit RawPort(int comNumber) {
        fd_ = open(kmr::comPortPath(comNumber).c_str(), O_RDWR | O_NOCTTY);
        if (fd_ >= 0) {
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~RawPort() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // One command, one reply (or an empty word after two seconds of silence).
    Frame Ask(const Bytes &command) {
        EXPECT_EQ(write(fd_, command.data(), command.size()), static_cast<ssize_t>(command.size()));
        kmrsim::wire::FrameReader reader;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto f = reader.next())
                return *f;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                uint8_t buf[8192];
                const ssize_t n = read(fd_, buf, sizeof buf);
                if (n > 0)
                    reader.feed(buf, static_cast<size_t>(n));
            }
        }
        return Frame{};
    }

private:
    int fd_ = -1;
};

Bytes Words(const char *word, std::vector<uint16_t> words) {
    return kmrsim::wire::encodeWords(word, words);
}

// A short sweep of 1000 samples at 10 kHz, averaged once, first block SIGN.
const Bytes kSweep = Words("TLSS", {0x0001, 1000, 0, 0, 10000});

TEST(LaserModuleAgreement, LightAndTriggerFollowTheLaser) {
    kmrtest::SimProcess sim({"--noise", "off"});
    RawPort laser(7), module(6);
    ASSERT_TRUE(laser.ok());
    ASSERT_TRUE(module.ok());

    auto light = [&] { return module.Ask(Words("CKIN", {})).wordAt(1); };
    EXPECT_EQ(light(), 0);
    EXPECT_EQ(module.Ask(kSweep).word, "TRIG");

    EXPECT_EQ(laser.Ask(Words("LSON", {})).wordAt(0), 0);
    EXPECT_EQ(light(), 1);
    const Frame idle = module.Ask(kSweep); // on, but not sweeping: no trigger
    EXPECT_EQ(idle.word, "TRIG");
    EXPECT_EQ(idle.wordAt(0), 4);

    // 1510 to 1600 nm at 100 nm/s.
    const Bytes sweepStart =
        Words("SWST", {1, 0x0017, 0x0A70, 0x0018, 0x6A00, 0, 0, 0, 100, 100, 0});
    EXPECT_EQ(laser.Ask(sweepStart).wordAt(0), 0);
    EXPECT_NE(module.Ask(kSweep).word, "TRIG");

    EXPECT_EQ(laser.Ask(Words("SWSP", {})).wordAt(0), 0);
    EXPECT_EQ(module.Ask(kSweep).word, "TRIG");

    EXPECT_EQ(laser.Ask(Words("LSOF", {})).wordAt(0), 0);
    EXPECT_EQ(light(), 0);
}

} // namespace
