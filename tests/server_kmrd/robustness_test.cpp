#include "kmrd_fixture.h"

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kmrtest {
namespace {

using namespace std::chrono_literals;

class RobustnessTest : public KmrdTest {
protected:
    // The server answers a fresh client promptly.
    void expectServed() {
        auto probe = client();
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(probe->query("*IDN?", 5s).rfind("Lumavo,", 0), 0u);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        EXPECT_TRUE(kmrd->running());
    }
};

TEST_F(RobustnessTest, AMegabyteWithoutLineFeedIsTooMuchDataAndTheClientGoesOn) {
    startStation();
    auto flood = client();
    auto other = client();
    const std::string chunk(64 * 1024, 'A');
    for (int i = 0; i < 17; ++i) { // 1.06 MiB, no LF
        ASSERT_TRUE(flood->send(chunk));
        if (i == 8) {
            EXPECT_EQ(other->query("SYST:VERS?", 5s), "1999.0");
        }
    }
    EXPECT_EQ(flood->query("\n*OPC?", 10s), "1");
    EXPECT_EQ(errors(*flood), std::vector<int>{-223});
    expectServed();
}

TEST_F(RobustnessTest, BinaryJunkGivesErrorsNeverAFault) {
    startStation();
    auto junk = client();
    std::mt19937 rng(2026);
    std::string bytes(256 * 1024, '\0');
    for (char &b : bytes)
        b = static_cast<char>(rng() & 0xFF);
    ASSERT_TRUE(junk->send(bytes));
    ASSERT_TRUE(junk->send("\n*CLS;:SYST:VERS?\n"));
    // Whatever the junk asked is answered first; the last line is ours.
    bool seen = false;
    for (int i = 0; i < 10000 && !seen; ++i) {
        const auto line = junk->readLine(10s);
        ASSERT_TRUE(line.has_value());
        seen = *line == "1999.0";
    }
    EXPECT_TRUE(seen);
    expectServed();
}

TEST_F(RobustnessTest, AHundredConnectionsAtOnceAreAllServed) {
    startStation();
    std::vector<std::unique_ptr<ScpiClient>> clients;
    for (int i = 0; i < 100; ++i)
        clients.push_back(std::make_unique<ScpiClient>(kmrd->port()));
    for (auto &c : clients) {
        ASSERT_TRUE(c->connected());
        ASSERT_TRUE(c->send("*IDN?\n"));
    }
    int answered = 0;
    for (auto &c : clients)
        answered += c->readLine(10s).value_or("").rfind("Lumavo,", 0) == 0;
    EXPECT_EQ(answered, 100);
    clients.clear();
    expectServed();
}

TEST_F(RobustnessTest, ClientsThatVanishOrStaySilentHoldNobodyUp) {
    startStation({}, {"--module", "COM6", "--no-laser"});
    auto silent = client(); // connects and never says a word
    auto main = client();
    ASSERT_TRUE(main->send("SENS:SWE:POIN 20001\n"));
    EXPECT_EQ(main->query("INIT;*OPC?", 20s), "1");
    {
        // Asks for megabytes of trace and goes before reading any of it.
        ScpiClient greedy(kmrd->port());
        std::string many;
        for (int i = 0; i < 40; ++i)
            many += "TRAC:DATA? LEV;DATA? WAV\n";
        ASSERT_TRUE(greedy.send(many));
        std::this_thread::sleep_for(50ms);
    }
    {
        // Goes while its *OPC? waits for a measurement, and while a power reading runs.
        ScpiClient waiting(kmrd->port());
        ASSERT_TRUE(waiting.send("INIT;*OPC?\n"));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(main->query("*OPC?", 20s), "1");
    {
        ScpiClient reading(kmrd->port());
        ASSERT_TRUE(reading.send("MEAS:POW? 1550\n"));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(main->query("*OPC?", 20s), "1");
    EXPECT_EQ(main->query("TRAC:POIN?"), "20001");
    EXPECT_EQ(errors(*main), std::vector<int>{});
    expectServed();
    EXPECT_EQ(silent->query("*OPC?"), "1"); // the silent one is still served when it speaks
}

TEST_F(RobustnessTest, AClientThatNeverReadsGetsQueryInterruptedNotTheServersMemory) {
    startStation();
    auto main = client();
    ASSERT_TRUE(main->send("SENS:SWE:POIN 20001\n"));
    EXPECT_EQ(main->query("INIT;*OPC?", 20s), "1");
    ScpiClient deaf(kmrd->port());
    // About 400 KB per query of ASCII levels: far past what may wait unread.
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "TRAC:DATA? LEV\n";
    ASSERT_TRUE(deaf.send(many));
    // Read everything that was kept; the answers beyond the limit were dropped.
    // The first answer comes when the whole batch is formatted (slow under sanitizers).
    int answers = deaf.readLine(60s) ? 1 : 0;
    while (deaf.readLine(3s))
        ++answers;
    EXPECT_GT(answers, 0);
    EXPECT_LT(answers, 150);
    const std::string error = deaf.query("SYST:ERR?");
    EXPECT_EQ(error.rfind("-410,", 0), 0u) << error.substr(0, 80);
    expectServed();
}

} // namespace
} // namespace kmrtest
