/*
 * Checks ParseProgramMessage, which splits one program message at semicolons into commands, each
 * with a parsed header and typed parameters. Render turns a command into one comparable text: '*'
 * for a common header, ':' for an absolute one, node names as parsed with '#' and the suffix where
 * one was given, '?' for a query, then each parameter tagged n, c or s. The tests cover
 * well-formed messages, messages that stop at a syntax fault while keeping the commands before it,
 * and random bytes.
 */
#include "scpi/program_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kmrd::scpi;

// One text per command: header as parsed, then the typed parameters.
std::string Render(const Command &c) {
    // The absolute colon is only written for a non-common header.
    std::string s = c.header.common ? "*" : (c.header.absolute ? ":" : "");
    for (size_t i = 0; i < c.header.nodes.size(); ++i) {
        s += (i ? ":" : "") + c.header.nodes[i].name;
        // A negative suffix means none was written, so "TRAC2" renders as "TRAC#2" and "TRAC" as
        // just "TRAC".
        if (c.header.nodes[i].suffix >= 0)
            s += "#" + std::to_string(c.header.nodes[i].suffix);
    }
    if (c.header.query)
        s += "?";
    for (const Parameter &p : c.params) {
        char buf[64];
        switch (p.kind) {
        case Parameter::Kind::Numeric:
            // %g drops trailing zeros, so 1550e0 renders as n1550 and -.5 as n-0.5. A unit, when
            // present, follows an underscore, as in n1530_NM.
            std::snprintf(buf, sizeof buf, " n%g%s", p.number,
                          p.unit.empty() ? "" : ("_" + p.unit).c_str());
            s += buf;
            break;
        case Parameter::Kind::Character:
            // The parser hands back character data upper-cased, so "lev" appears as cLEV.
            s += " c" + p.text;
            break;
        case Parameter::Kind::String:
            // A string's doubled quotes come back single, so 'it''s' renders as s<it's>.
            s += " s<" + p.text + ">";
            break;
        }
    }
    return s;
}

std::vector<std::string> RenderAll(const ProgramMessage &m) {
    std::vector<std::string> out;
    for (const Command &c : m.commands)
        out.push_back(Render(c));
    return out;
}

TEST(ProgramMessage, ParsesHeadersAndParameters) {
    struct Case {
        const char *text;
        std::vector<std::string> expected;
    };
    // The cases show spaces around separators and exponents being skipped ("1550 E 2" is 155000),
    // and a word after a number becoming its unit. They also show that an empty message or a
    // trailing semicolon adds no command.
    const std::vector<Case> cases = {
        {"*IDN?", {"*IDN?"}},
        {"  *rst ", {"*RST"}},
        {"sense:wavelength:start 1530", {"SENSE:WAVELENGTH:START n1530"}},
        {"SENS:WAV:STAR 1530NM;STOP 1.56 um", {"SENS:WAV:STAR n1530_NM", "STOP n1.56_UM"}},
        {":SENS:SWE:SPE 100NM/S", {":SENS:SWE:SPE n100_NM/S"}},
        {"SOUR:WAV 1550e0", {"SOUR:WAV n1550"}},
        {"SOUR:WAV 1.55E+3NM", {"SOUR:WAV n1550_NM"}},
        {"SOUR:WAV -.5", {"SOUR:WAV n-0.5"}},
        {"SOUR:WAV 1550 E 2", {"SOUR:WAV n155000"}},
        {"X 3 EXTRA", {"X n3_EXTRA"}}, // a word after a number is its suffix
        {"TRAC2:DATA? lev", {"TRAC#2:DATA? cLEV"}},
        {"FORM REAL,32", {"FORM cREAL n32"}},
        {"FORM  REAL , 64 ;:form:bord swap", {"FORM cREAL n64", ":FORM:BORD cSWAP"}},
        {"SENS:WAV:STAR MIN", {"SENS:WAV:STAR cMIN"}},
        {"X 'it''s',\"a;b\"", {"X s<it's> s<a;b>"}},
        {"INIT;*OPC?", {"INIT", "*OPC?"}},
        {"INIT;", {"INIT"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ProgramMessage m = ParseProgramMessage(c.text);
        // The error detail is printed only on failure, to show what was rejected.
        EXPECT_EQ(m.error, 0) << m.errorDetail;
        EXPECT_EQ(RenderAll(m), c.expected);
    }
}

TEST(ProgramMessage, KeepsTheCommandsBeforeASyntaxFault) {
    struct Case {
        const char *text;
        int error;
        size_t whole; // commands parsed before the fault
    };
    // whole counts the commands completed before the fault: "X 1;;Y" keeps X, while a fault inside
    // the first command keeps none.
    const std::vector<Case> cases = {
        {"SENS:WAV:STAR 1530 1540", -103, 0},
        {"*IDN?;SENS:WAV:STAR 1530 1540", -103, 1},
        {"*IDN?junk", -111, 0},
        {"SENS::WAV 1", -102, 0},
        {"SENS:WAV:", -102, 0},
        {"X 'open", -151, 0},
        {"X 1,", -102, 0},
        {"X ,1", -102, 0},
        {"X 1;;Y", -102, 1},
        {"X 1e999", -120, 0},
        {"X 1 ABCDEFGHIJKLM", -134, 0},
        {"ABCDEFGHIJKLM", -112, 0},
        {"X #H1F", -102, 0},
        {"*1", -102, 0},
        {"?", -102, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ProgramMessage m = ParseProgramMessage(c.text);
        EXPECT_EQ(m.error, c.error);
        EXPECT_EQ(m.commands.size(), c.whole);
        // Every detail character must be printable ASCII other than a double quote, so the detail
        // can sit inside a quoted error string.
        for (char ch : m.errorDetail)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F && ch != '"');
    }
}

// Random bytes never crash the parser and any error detail stays printable.
TEST(ProgramMessage, BinaryJunkGivesAnErrorOrCommandsNeverACrash) {
    // A fixed seed makes every run parse the same 2000 messages, each up to 199 bytes of any
    // value.
    std::mt19937 rng(13);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 200, '\0');
        for (char &ch : text)
            ch = static_cast<char>(rng() % 256);
        ProgramMessage m = ParseProgramMessage(text);
        // The loop finishing is the main check, and any detail must still be printable ASCII.
        for (char ch : m.errorDetail)
            ASSERT_TRUE(ch >= 0x20 && ch < 0x7F);
    }
}

} // namespace
