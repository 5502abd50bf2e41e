// Which ports a simulator takes: the laser's port only when a laser is simulated, and a
// control socket left by a killed simulator does not stop the next one in the folder.
#include "child_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(SimPorts, LaserPortIsTakenOnlyWithALaser) {
    const struct {
        std::vector<std::string> args;
        bool starts;
        const char *ready; // what the ready line names
    } cases[] = {
        {{"--module-port", "7", "--no-laser"}, true, "module COM7 laser none"},
        {{"--module-port", "3", "--laser-port", "3", "--no-laser"}, true, "module COM3 laser none"},
        {{"--module-port", "7"}, false, ""},
        {{"--module-port", "4", "--laser-port", "4"}, false, ""},
        {{"--module-port", "4", "--laser-port", "5"}, true, "module COM4 laser COM5"},
    };
    for (const auto &c : cases) {
        std::string what;
        for (const auto &a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        kmrtest::TempComDir dir;
        std::vector<std::string> argv{KMRSIM_BIN, "--com-dir", dir.path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        kmrtest::ChildProcess sim(argv);
        // A simulator that starts runs until told to stop; one that refuses exits at once.
        const bool exited = sim.wait(1500ms);
        if (!c.starts) {
            ASSERT_TRUE(exited);
            EXPECT_NE(sim.exitCode(), 0);
            EXPECT_NE(sim.err().find("must differ"), std::string::npos) << sim.err();
            continue;
        }
        ASSERT_FALSE(exited) << sim.err();
        EXPECT_NE(sim.out().find(c.ready), std::string::npos) << sim.out();
        sim.signal(SIGTERM);
        ASSERT_TRUE(sim.wait(5s));
        EXPECT_EQ(sim.exitCode(), 0);
    }
}

TEST(SimPorts, StaleControlSocketIsReplaced) {
    kmrtest::TempComDir dir;
    // A socket file nobody listens on: what a simulator killed with SIGKILL leaves.
    const std::string stale = dir.path() + "/kmrsim-COM6.ctl";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    stale.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(stale));

    kmrtest::ChildProcess sim({KMRSIM_BIN, "--com-dir", dir.path(), "--no-laser"});
    ASSERT_FALSE(sim.wait(1500ms)) << sim.err();
    const auto status = kmrtest::RunCommand({KMRSIM_BIN, "ctl", "--com-dir", dir.path(), "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.out.rfind("module COM6 laser none device thru", 0), 0u) << status.out;
    sim.signal(SIGTERM);
    ASSERT_TRUE(sim.wait(5s));
    EXPECT_FALSE(std::filesystem::exists(stale)) << "the socket outlived its simulator";
}

} // namespace
