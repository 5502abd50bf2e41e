/*
 * Drives a Session end to end: bytes go in through feed, run executes complete messages against
 * the tree, and replies collect in output, which Send returns and clears. Besides the common
 * commands, the fixture's tree holds a few handlers that check their parameters through the Call
 * helpers. The cases check replies together with the error queue, the event and status byte
 * registers, waiting on a pending operation, the limit on unread answers and over-long input. The
 * pending flag is the operation that MEASure starts and EndOperation ends.
 */
#include "scpi/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kmrd::scpi;

// A small instrument: a start wavelength in nm with MIN/MAX, a block query and an operation
// that the test starts and ends.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Besides AddCommonCommands, only the handlers below exist, so any other header, *IDN?
        // included, is undefined in this tree.
        AddCommonCommands(tree);
        tree.add("SENSe:WAVelength:STARt", [this](Call &c) {
            // expect(1, 1) requires exactly one parameter and returns false on a mismatch, after
            // the Missing parameter or Parameter not allowed error has been queued, as the cases
            // show.
            if (!c.expect(1, 1))
                return;
            // The cases show 1.55um read as 1550, 1540000PM as 1540, MAX as 1650 and DEF as 1520,
            // while 1700 is out of range. start only changes when a value comes back.
            if (auto v = c.number(0, {Unit::Wavelength, 1250, 1650, 1520, false}))
                start = *v;
        });
        tree.add("SENSe:WAVelength:STARt?", [this](Call &c) { c.reply(FormatDouble(start)); });
        tree.add("SOURce:POWer:STATe", [this](Call &c) {
            if (!c.expect(1, 1))
                return;
            // boolean refuses an unknown word such as MAYBE as an illegal value, and a number with
            // a unit as a data type error.
            if (auto v = c.boolean(0))
                emission = *v;
        });
        tree.add("FORMat[:DATA]", [this](Call &c) {
            if (!c.expect(1, 2))
                return;
            // choice matches against the listed forms, and BIN, which matches neither, is refused
            // as an illegal value.
            if (auto v = c.choice(0, {"ASCii", "REAL"}))
                format = *v;
        });
        // replyBlock sends the three bytes as a definite-length block, which the BLOCK? case
        // expects as #13a\nb, with the embedded line feed kept.
        tree.add("BLOCk?", [](Call &c) { c.replyBlock("a\nb", 3); });
        // MEASure only sets pending, and the operation lasts until EndOperation clears it.
        tree.add("MEASure", [this](Call &) { pending = true; });
        // The Session's third callback receives 4 and renders -code, which gives the queued text
        // "library code -4".
        tree.add("DEVice:FAIL", [](Call &c) { c.error(4); });
    }
    // Send returns only output produced during this call and clears it afterwards, so each call
    // sees just its own replies.
    std::string Send(const std::string &bytes) {
        session.feed(bytes.data(), bytes.size());
        session.run();
        std::string out = session.output();
        session.output().clear();
        return out;
    }
    // operationChanged makes the session look at the pending callback again, which is what lets a
    // held *OPC? or *WAI go on.
    void EndOperation() {
        pending = false;
        session.operationChanged();
    }

    CommandTree tree;
    double start = 1520;
    bool emission = false;
    int format = 0;
    bool pending = false;
    // The callbacks report whether an operation is pending, the operation condition bits
    // (kOperMeasuring while pending), and the text for a device error code.
    Session session{tree,
                    {[this] { return pending; },
                     [this] { return static_cast<uint16_t>(pending ? kOperMeasuring : 0); },
                     [](int code) { return "library code " + std::to_string(-code); }}};
};

TEST_F(SessionTest, ExchangesAndTheirErrors) {
    struct Case {
        const char *send;
        const char *reply;
        std::vector<std::string> errors; // the queue afterwards, oldest first
    };
    // Each case starts after *CLS, then reads back errors one SYST:ERR? at a time until the count
    // is zero.
    const std::vector<Case> cases = {
        {"SENS:WAV:STAR 1530\n", "", {}},
        {"SENS:WAV:STAR?\n", "1530\n", {}},
        {"sens:wav:star 1.55um;star?\n", "1550\n", {}},
        {"SENS:WAV:STAR 1540000PM;:SENS:WAV:STAR?\r\n", "1540\n", {}},
        {"SENS:WAV:STAR MAX;STAR?;*ESR?\n", "1650;0\n", {}},
        {"SENS:WAV:STAR DEF;STAR?\n", "1520\n", {}},
        {"SENS:WAV:STAR 1700;STAR?\n", "1520\n", {"-222,\"Data out of range\""}},
        {"SENS:WAV:STAR 1530DB\n", "", {"-131,\"Invalid suffix\""}},
        {"SENS:WAV:STAR 'x'\n", "", {"-104,\"Data type error\""}},
        {"SENS:WAV:STAR LOW\n", "", {"-104,\"Data type error\""}},
        {"SENS:WAV:STAR\n", "", {"-109,\"Missing parameter\""}},
        {"SENS:WAV:STAR 1,2\n", "", {"-108,\"Parameter not allowed\""}},
        {"SOUR:POW:STAT MAYBE\n", "", {"-224,\"Illegal parameter value\""}},
        {"SOUR:POW:STAT 2NM\n", "", {"-104,\"Data type error\""}},
        {"FORM BIN\n", "", {"-224,\"Illegal parameter value\""}},
        {"SENS:WAV:STOP 1\n", "", {"-113,\"Undefined header; SENS:WAV:STOP\""}},
        // An undefined header drops the rest of its message, not the next message.
        {"FOO;*IDN?\n*ESR?\n", "32\n", {"-113,\"Undefined header; FOO\""}},
        {"*ESR?;SENS:WAV:STAR 1 2\n", "0\n", {"-103,\"Invalid separator; SENS:WAV:STAR 1 2\""}},
        {"DEV:FAIL\n", "", {"4,\"library code -4\""}},
        {"BLOCK?;*OPC?\n", "#13a\nb;1\n", {}},
        {"SYST:VERS?\n", "1999.0\n", {}},
        {"\n\n", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.send);
        Send("*CLS\n");
        EXPECT_EQ(Send(c.send), c.reply);
        std::vector<std::string> errors;
        while (session.errors().count() > 0)
            errors.push_back(Send("SYST:ERR?\n").substr(0));
        for (std::string &e : errors)
            e.pop_back(); // LF
        EXPECT_EQ(errors, c.errors);
        // Once the queue is drained, SYST:ERR? answers with the no-error entry.
        EXPECT_EQ(Send("SYST:ERR?\n"), "0,\"No error\"\n");
    }
}

TEST_F(SessionTest, ErrorsSetTheirEventBitsAndTheStatusByteSummarises) {
    struct Case {
        const char *send;
        int esr;
    };
    const std::vector<Case> cases = {
        {"FOO\n", 0x20},                // command error
        {"SENS:WAV:STAR 9999\n", 0x10}, // execution error
        {"DEV:FAIL\n", 0x08},           // device-specific
        {"*OPC\n", 0x01},
        {"FOO\nSENS:WAV:STAR 9999\n", 0x30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.send);
        // *ESE 0 and *SRE 0 mask everything, so only the event register itself is read.
        Send("*CLS;*ESE 0;*SRE 0\n");
        Send(c.send);
        EXPECT_EQ(Send("*ESR?\n"), std::to_string(c.esr) + "\n");
        EXPECT_EQ(Send("*ESR?\n"), "0\n"); // reading clears it
    }
    // With bit 32 enabled in both, a command error reaches the summary and request bits of the
    // status byte.
    Send("*CLS;*ESE 32;*SRE 32\n");
    EXPECT_EQ(Send("*STB?\n"), "0\n");
    Send("FOO\n");
    // Error queue not empty (4), event summary (32) and, enabled, the request (64).
    EXPECT_EQ(Send("*STB?\n"), "100\n");
    EXPECT_EQ(Send("*ESE?;*SRE?\n"), "32;32\n");
    Send("*CLS\n");
    EXPECT_EQ(Send("*STB?\n"), "0\n");
}

TEST_F(SessionTest, FullQueueKeepsTheOldestAndEndsWithOverflow) {
    // Five more errors than the queue holds.
    for (size_t i = 0; i < ErrorQueue::kDefaultCapacity + 5; ++i)
        Send("FOO\n");
    // The count stays at capacity even though more errors were pushed.
    EXPECT_EQ(Send("SYST:ERR:COUN?\n"), std::to_string(ErrorQueue::kDefaultCapacity) + "\n");
    // The oldest entry is still first, so a full queue keeps its old entries.
    EXPECT_EQ(Send("SYST:ERR?\n"), "-113,\"Undefined header; FOO\"\n");
    std::string all = Send("SYST:ERR:ALL?\n");
    EXPECT_NE(all.find("-350,\"Queue overflow\"\n"), std::string::npos);
    // find and rfind only agree if -350 occurs exactly once.
    EXPECT_EQ(all.find("-350"), all.rfind("-350"));
    EXPECT_EQ(Send("SYST:ERR:ALL?\n"), "0,\"No error\"\n");
}

TEST_F(SessionTest, AnErrorTextOverSeveralLinesIsAnsweredOnOne) {
    // Each run of line feeds, carriage returns and tabs becomes one space, and embedded double
    // quotes are doubled, so the answer stays on one line after the "Execution error; " prefix.
    session.pushError(-200, "ERROR:  refused\nDETAIL:  \"x\"\r\n\tHINT: retry");
    EXPECT_EQ(Send("SYST:ERR?\n"),
              "-200,\"Execution error; ERROR:  refused DETAIL:  \"\"x\"\" HINT: retry\"\n");
}

TEST_F(SessionTest, WaitsForThePendingOperation) {
    // *OPC? answers only when the operation ends; later input waits behind it.
    EXPECT_EQ(Send("MEASURE;*OPC?\n*IDN?\n"), "");
    // The session is held by *OPC?, and a query sent while it waits produces nothing yet.
    EXPECT_TRUE(session.waiting());
    EXPECT_EQ(Send("STAT:OPER:COND?\n"), "");
    // Ending the operation answers the held *OPC? with 1, then runs the later STAT:OPER:COND?,
    // which now reads 0.
    EndOperation();
    EXPECT_FALSE(session.waiting());
    EXPECT_EQ(session.output(), "1\n0\n");
    session.output().clear();
    // The undefined *IDN? of this small tree came after the wait.
    EXPECT_EQ(Send("SYST:ERR:COUN?\n"), "1\n");

    // *WAI holds the following commands; *OPC sets its bit when the operation ends.
    Send("*CLS\n");
    // *OPC arms the completion bit, so the first *ESR? reads 0. *WAI holds the rest until the
    // operation ends, and then *ESR? reads 1 and the condition reads 0.
    EXPECT_EQ(Send("MEAS;*OPC;*ESR?;*WAI;*ESR?;STAT:OPER:COND?\n"), "");
    EndOperation();
    EXPECT_EQ(session.output(), "0;1;0\n");
    session.output().clear();
    // The rising measuring bit was latched as an event.
    EXPECT_EQ(Send("STAT:OPER?;STAT:OPER?\n"), "16;0\n");

    // Nothing pending: no wait at all.
    EXPECT_EQ(Send("*WAI;*OPC?;*OPC;*ESR?\n"), "1;1\n");
}

TEST_F(SessionTest, AnswersBeyondTheUnreadLimitAreDroppedAsQueryInterrupted) {
    size_t elsewhere = 0;
    // The 60-byte limit counts unread answers held here plus the bytes that the callback reports
    // as held elsewhere.
    session.setOutputLimit(60, [&] { return elsewhere; });
    // "1999.0\n" is 7 bytes: eight fit, the ninth would pass 60 bytes unread.
    std::string nine, eight;
    for (int i = 0; i < 9; ++i)
        nine += "SYST:VERS?\n";
    for (int i = 0; i < 8; ++i)
        eight += "1999.0\n";
    EXPECT_EQ(Send(nine), eight);
    // 55 bytes held elsewhere plus a 7-byte answer passes 60, so this answer is dropped.
    elsewhere = 55; // the socket still holds some
    EXPECT_EQ(Send("SYST:VERS?\n"), "");
    elsewhere = 0;
    // The ninth answer earlier and this dropped one each left a -410 entry.
    EXPECT_EQ(Send("SYST:ERR?\n"), "-410,\"Query INTERRUPTED; answers are not being read\"\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "-410,\"Query INTERRUPTED; answers are not being read\"\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "0,\"No error\"\n");
}

TEST_F(SessionTest, AnOverLongMessageIsTooMuchDataAndTheNextOneIsServed) {
    // Ten bytes past the message limit, with no line feed.
    const std::string flood(kMaxMessageBytes + 10, 'A');
    EXPECT_EQ(Send(flood), "");
    // The line feed ends the over-long message, which is discarded, and the *OPC? after it is
    // answered.
    EXPECT_EQ(Send("\n*OPC?\n"), "1\n");
    // Only the start of the error text is compared.
    EXPECT_EQ(Send("SYST:ERR?\n").substr(0, 23), "-223,\"Too much data; me");
    EXPECT_LE(session.bufferedInput(), 0u);
}

} // namespace
