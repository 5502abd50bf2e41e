/*
 * Drives whole measurements through the server and the simulator over SCPI. It compares trace data
 * across ASCII and every binary format and byte order, runs two clients against one measurement,
 * aborts one, and takes and applies a background reference. It also checks the power-meter
 * readings. Helpers turn replies into float vectors. A paced station slows the simulator's
 * transfer, so commands can arrive while a measurement runs.
 */
#include "kmrd_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kmrtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Splits on commas and converts each field with strtof; a field it cannot read becomes 0, and an
// empty reply gives an empty vector.
std::vector<float> ParseAscii(const std::string &text) {
    std::vector<float> v;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ','))
        v.push_back(std::strtof(item.c_str(), nullptr));
    return v;
}

// Reads consecutive sizeof(T)-byte elements, reversing each element's bytes when bigEndian is set,
// and converts each one to float; a trailing partial element is ignored. Narrowing doubles to
// float lets them compare exactly with the ASCII values.
template <typename T> std::vector<float> ParseBlock(const std::string &block, bool bigEndian) {
    std::vector<float> v;
    for (size_t at = 0; at + sizeof(T) <= block.size(); at += sizeof(T)) {
        unsigned char b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<unsigned char>(block[at + (bigEndian ? sizeof(T) - 1 - i : i)]);
        T value;
        std::memcpy(&value, b, sizeof(T));
        v.push_back(static_cast<float>(value));
    }
    return v;
}

class MeasurementTest : public KmrdTest {
protected:
    // A measurement long enough to act on while it runs: kmrsim sends at the line's real
    // rate, so the transfer takes most of a second.
    void startSlowStation() { startStation({"--paced"}); }
    // Polls every 20 ms until the condition register reads exactly value, and gives up once limit
    // has passed.
    bool waitForCondition(ScpiClient &c, const std::string &value, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (c.query("STAT:OPER:COND?") == value)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

TEST_F(MeasurementTest, BinaryAndAsciiTracesAgreeToTheFloat) {
    // The simulator's window is moved to the span the server will ask for, 1545 to 1565 nm.
    startStation({"--device", "dwdm", "--sweep-start", "1545", "--sweep-stop", "1565"});
    auto c = client();
    ASSERT_TRUE(c->send("SENS:WAV:STAR 1545;STOP 1565;:SENS:SWE:POIN 4001\n"));
    // *OPC? answers only once the measurement has finished, so the traces read next are complete.
    EXPECT_EQ(c->query("INIT;*OPC?"), "1");
    EXPECT_EQ(errors(*c), std::vector<int>{});
    EXPECT_EQ(c->query("TRAC:POIN?"), "4001");
    EXPECT_EQ(c->query("TRAC:UNIT?"), "DBM");
    for (const char *which : {"WAV", "LEV"}) {
        SCOPED_TRACE(which);
        const std::vector<float> ascii =
            ParseAscii(c->query(std::string("FORM ASC;:TRAC:DATA? ") + which));
        ASSERT_EQ(ascii.size(), 4001u);
        struct Case {
            const char *format;
            bool bigEndian;
            bool doubles;
        };
        // Each of the four encodings must decode to exactly the ASCII floats, so no format loses,
        // rounds or reorders a value.
        for (const Case &k :
             {Case{"REAL,32;BORD NORM", true, false}, Case{"REAL,32;BORD SWAP", false, false},
              Case{"REAL,64;BORD NORM", true, true}, Case{"REAL,64;BORD SWAP", false, true}}) {
            SCOPED_TRACE(k.format);
            ASSERT_TRUE(c->send(std::string("FORM ") + k.format + ";:TRAC:DATA? " + which + "\n"));
            const auto block = c->readBlock();
            ASSERT_TRUE(block.has_value());
            const std::vector<float> binary = k.doubles ? ParseBlock<double>(*block, k.bigEndian)
                                                        : ParseBlock<float>(*block, k.bigEndian);
            EXPECT_EQ(binary, ascii);
        }
        // Switching back to ASCII keeps the next pass's query, and the wavelength query after the
        // loop, readable as text.
        ASSERT_TRUE(c->send("FORM ASC\n"));
    }
    const std::vector<float> wl = ParseAscii(c->query("TRAC:DATA? WAV"));
    EXPECT_NEAR(wl.front(), 1545.0f, 0.01f);
    EXPECT_NEAR(wl.back(), 1565.0f, 0.01f);
    EXPECT_EQ(errors(*c), std::vector<int>{});
    // One log line per connection and per measurement.
    EXPECT_NE(kmrd->log().find("connected"), std::string::npos);
    EXPECT_NE(kmrd->log().find("measurement by 127.0.0.1:"), std::string::npos);
}

TEST_F(MeasurementTest, OneMeasurementAtATimeAndQueriesAnsweredWhileItRuns) {
    startSlowStation();
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a->send("INIT\n"));
    // b waits until a's measurement shows 16, the measuring bit, because the checks that follow
    // need the measurement still running.
    ASSERT_TRUE(waitForCondition(*b, "16", 5s));
    // A query is answered at once, whoever asks.
    const auto asked = Clock::now();
    EXPECT_EQ(b->query("*IDN?").rfind("Lumavo,", 0), 0u);
    EXPECT_EQ(a->query("SENS:WAV:STAR?"), "1530");
    EXPECT_LT(Clock::now() - asked, 500ms);
    // A second start and any setting are refused, in the asking client's queue only.
    ASSERT_TRUE(b->send("INIT\nSENS:WAV:STAR 1535\nCALC:REF:TAKE\n"));
    // The errors land in b's queue only: the second INIT is refused with -213 and each setting
    // with -221.
    EXPECT_EQ(errors(*b), (std::vector<int>{-213, -221, -221}));
    EXPECT_EQ(a->query("SENS:WAV:STAR?;:STAT:OPER:COND?"), "1530;16");
    EXPECT_EQ(errors(*a), std::vector<int>{});
    // Data of a measurement that is still running are stale: no answer, -230.
    ASSERT_TRUE(b->send("TRAC:POIN?\n"));
    EXPECT_EQ(errors(*b), std::vector<int>{-230});
    // *OPC? of another client completes with the measurement.
    EXPECT_EQ(b->query("*OPC?", 20s), "1");
    // b's *OPC? returned only after a's measurement, so the condition is back to 0 and a can read
    // its 2001 points.
    EXPECT_EQ(b->query("STAT:OPER:COND?"), "0");
    EXPECT_EQ(a->query("TRAC:POIN?"), "2001");
    // The event register saw the measuring bit rise.
    EXPECT_EQ(a->query("STAT:OPER?;STAT:OPER?"), "16;0");
}

TEST_F(MeasurementTest, AbortEndsTheMeasurementWithoutAnError) {
    startSlowStation();
    auto c = client();
    ASSERT_TRUE(c->send("INIT\n"));
    ASSERT_TRUE(waitForCondition(*c, "16", 5s));
    const auto aborted = Clock::now();
    ASSERT_TRUE(c->send("ABOR\n"));
    // The abort lets *OPC? complete, and the check below requires that to happen within 1.5 s of
    // the abort.
    EXPECT_EQ(c->query("*OPC?", 10s), "1");
    EXPECT_LT(Clock::now() - aborted, 1500ms);
    EXPECT_EQ(errors(*c), std::vector<int>{});
    // The stopped measurement left no data.
    ASSERT_TRUE(c->send("TRAC:POIN?\n"));
    EXPECT_EQ(errors(*c), std::vector<int>{-230});
    // *WAI holds a later command until the end; *OPC sets its event bit then.
    EXPECT_EQ(c->query("*ESR?"), "16"); // that -230 was an execution error
    ASSERT_TRUE(c->send("INIT;*OPC;*WAI\n"));
    // The earlier *ESR? read cleared the 16, so the operation-complete bit alone reads 1, and *WAI
    // kept TRAC:POIN? from answering before the new 2001 points existed.
    EXPECT_EQ(c->query("*ESR?;TRAC:POIN?"), "1;2001");
}

TEST_F(MeasurementTest, ABackgroundThroughAThruLeavesZeroDecibels) {
    startStation();
    auto c = client();
    // TAKE is sent before INIT and REF:POIN? reports 2001 afterwards, so the reference holds that
    // measurement's points; no channels were found in it.
    ASSERT_TRUE(c->send("CALC:REF:TAKE\n"));
    EXPECT_EQ(c->query("INIT;*OPC?"), "1");
    EXPECT_EQ(c->query("CALC:REF:POIN?;:TRAC:UNIT?;:CALC:CHAN:COUN?"), "2001;DBM;0");
    ASSERT_TRUE(c->send("CALC:REF:STAT ON\n"));
    EXPECT_EQ(c->query("INIT;*OPC?"), "1");
    // With the reference applied the unit turns to DB, and the same path measured twice stays
    // within 0.05 dB of it at every point.
    EXPECT_EQ(c->query("TRAC:UNIT?"), "DB");
    const std::vector<float> level = ParseAscii(c->query("TRAC:DATA? LEV"));
    ASSERT_EQ(level.size(), 2001u);
    float worst = 0;
    for (float v : level)
        worst = std::max(worst, std::fabs(v));
    EXPECT_LT(worst, 0.05f);
    // The other channel has no background of its own.
    ASSERT_TRUE(c->send("SENS:CHAN 2;:INIT\n"));
    EXPECT_EQ(errors(*c), std::vector<int>{-221});
    EXPECT_EQ(errors(*c), std::vector<int>{});
}

TEST_F(MeasurementTest, PowerMeterReadsAtTheWavelengthAsked) {
    startStation();
    auto c = client();
    // The 20 s limit covers one reading at 1550 nm; the whole reply must parse as a single finite
    // number between -80 and 20 dBm.
    const std::string reply = c->query("MEAS:POW? 1550NM", 20s);
    char *end = nullptr;
    const double dbm = std::strtod(reply.c_str(), &end);
    EXPECT_TRUE(end != reply.c_str() && *end == '\0') << reply;
    EXPECT_TRUE(std::isfinite(dbm));
    EXPECT_GT(dbm, -80.0);
    EXPECT_LT(dbm, 20.0);
    EXPECT_EQ(errors(*c), std::vector<int>{});
    ASSERT_TRUE(c->send("MEAS:POW? 900\n"));
    // A reading at 900 nm is refused as out of range with -222.
    EXPECT_EQ(errors(*c), std::vector<int>{-222});
    // The power meter as the measurement function: INITiate, then FETCh the reading.
    EXPECT_EQ(c->query("SENS:FUNC POW;:SOUR:WAV?"), "1550");
    EXPECT_EQ(c->query("INIT;*OPC?"), "1");
    const std::string fetched = c->query("FETC:POW?");
    // The fetched reading must lie within 0.5 dB of the direct reading.
    EXPECT_NEAR(std::strtod(fetched.c_str(), nullptr), dbm, 0.5) << fetched;
    EXPECT_EQ(errors(*c), std::vector<int>{});
}

} // namespace
} // namespace kmrtest
