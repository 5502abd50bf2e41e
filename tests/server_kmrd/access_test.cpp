/*
 * Runs the server once for each allow-list and connects to it from loopback. Allowed clients get
 * an identification reply. Refused ones are accepted, then closed after their first command, and
 * the log names the refusal. Every case stops its server with exit code 0 and resets both
 * processes before the next case starts.
 */
#include "kmrd_fixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace kmrtest {
namespace {

using namespace std::chrono_literals;

class AccessTest : public KmrdTest {};

TEST_F(AccessTest, OnlyAllowedAddressesAreServed) {
    struct Case {
        std::vector<std::string> allow;
        bool served;
    };
    // The /31 entry spans only two addresses, neither of them the one the client connects from,
    // while the /0 entry admits every address.
    const std::vector<Case> cases = {
        {{}, true}, // loopback by default
        {{"--allow", "10.0.0.0/8"}, false},
        {{"--allow", "192.168.1.7"}, false},
        {{"--allow", "127.0.0.1"}, true},
        {{"--allow", "10.0.0.0/8,127.0.0.0/8"}, true},
        {{"--allow", "10.0.0.0/8", "--allow", "127.0.0.2/31"}, false},
        {{"--allow", "0.0.0.0/0"}, true},
    };
    for (const Case &k : cases) {
        std::string name;
        for (const std::string &a : k.allow)
            name += a + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> args{"--module", "COM6", "--no-laser"};
        args.insert(args.end(), k.allow.begin(), k.allow.end());
        // Passing args replaces the fixture's default server arguments, so the defaults are
        // repeated here and the case's allow flags are appended.
        startStation({}, args);
        // Whatever the allow list holds, the server still listens on loopback, which is why every
        // case can reach it.
        EXPECT_NE(kmrd->listeningLine().find("127.0.0.1:"), std::string::npos);
        ScpiClient c(kmrd->port());
        ASSERT_TRUE(c.connected()); // the connection is accepted, then judged
        if (k.served) {
            EXPECT_EQ(c.query("*IDN?", 5s).rfind("Lumavo,", 0), 0u);
        } else {
            c.send("*IDN?\n");
            EXPECT_TRUE(c.closedByServer(5s));
            EXPECT_NE(kmrd->log().find("refused: address not allowed"), std::string::npos);
        }
        EXPECT_EQ(kmrd->stop(), 0) << kmrd->log();
        // Resetting here keeps TearDown from stopping a server that is already stopped, and lets
        // the next case's startStation build a fresh pair.
        kmrd.reset();
        sim.reset();
    }
}

} // namespace
} // namespace kmrtest
