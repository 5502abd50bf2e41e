/*
 * Builds one command tree from a fixed set of SCPI-style patterns and checks how headers parsed
 * from program messages resolve against it. In a pattern, upper-case letters mark the short form,
 * bracketed nodes may be left out, a # marks a node that takes a numeric suffix, and a leading *
 * marks a common command. The Resolve helper parses a whole message and resolves each command in
 * turn. It passes each resolution's path on to the next command, so the cases check single headers
 * and also how a path carries over between commands separated by semicolons.
 */
#include "scpi/command_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kmrd::scpi;

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every pattern gets a null handler: these cases only look at which entry a header reaches
        // and never call it.
        for (const char *p :
             {"*IDN?", "*RST", "SENSe:WAVelength:STARt", "SENSe:WAVelength:STARt?",
              "SENSe:WAVelength:STOP", "SENSe:SWEep:SPEed", "INITiate[:IMMediate]",
              "SYSTem:ERRor[:NEXT]?", "SYSTem:ERRor:COUNt?", "TRACe#:DATA?", "FORMat[:DATA]",
              "FORMat:BORDer", "ABORt", "[SENSe]:CHANnel", "[SENSe]:FUNCtion"})
            tree.add(p, nullptr);
    }
    // The pattern a message's commands resolve to, one after another in one message.
    std::vector<std::string> Resolve(const std::string &text) {
        // The parse must succeed, because the cases test resolution, not syntax.
        ProgramMessage m = ParseProgramMessage(text);
        EXPECT_EQ(m.error, 0);
        std::vector<std::string> out;
        // The path starts empty, so the first command of a message resolves from the root.
        std::vector<HeaderNode> path;
        for (const Command &c : m.commands) {
            Resolution r = tree.resolve(c.header, path);
            // An unresolved command adds "undefined" and skips the path update, so the next
            // command still continues from the last one that resolved.
            if (r.entry == nullptr) {
                out.push_back("undefined");
                continue;
            }
            std::string s = r.entry->pattern;
            // A suffix of 1 is not written, so "TRAC:DATA?" and "SENS1:..." render as the bare
            // pattern, while "TRAC2:DATA?" renders as "TRACe#:DATA? #2".
            for (int suffix : r.suffixes)
                if (suffix != 1)
                    s += " #" + std::to_string(suffix);
            out.push_back(s);
            // Only a resolved command replaces the path that the next command in the message
            // starts from.
            path = r.path;
        }
        return out;
    }
    // Each test gets a fresh tree from SetUp, so the replacement test below can add to it without
    // affecting the other test.
    CommandTree tree;
};

TEST_F(TreeTest, ResolvesShortLongOptionalAndSuffixedNodes) {
    struct Case {
        const char *text;
        std::vector<std::string> expected;
    };
    // Each text is one whole message, and the expected list holds one pattern per command, with
    // "undefined" where resolution fails.
    const std::vector<Case> cases = {
        {"*idn?", {"*IDN?"}},
        {"*IDN", {"undefined"}},
        {"sens:wav:star 1", {"SENSe:WAVelength:STARt"}},
        {"SENSE:WAVELENGTH:START?", {"SENSe:WAVelength:STARt?"}},
        {"SENS:WAVE:STAR 1", {"undefined"}}, // neither form
        {"SENS:WAV:STA 1", {"undefined"}},
        {"INIT", {"INITiate[:IMMediate]"}},
        {"INIT:IMM", {"INITiate[:IMMediate]"}},
        {"init:immediate", {"INITiate[:IMMediate]"}},
        {"SYST:ERR?", {"SYSTem:ERRor[:NEXT]?"}},
        {"SYST:ERR:NEXT?", {"SYSTem:ERRor[:NEXT]?"}},
        {"SYST:ERR:COUN?", {"SYSTem:ERRor:COUNt?"}},
        {"SYST:ERR:COUN", {"undefined"}}, // no set form
        {"TRAC:DATA?", {"TRACe#:DATA?"}},
        {"TRAC2:DATA?", {"TRACe#:DATA? #2"}},
        {"SENS2:WAV:STAR 1", {"undefined"}}, // no suffix there
        {"SENS1:WAV:STAR 1", {"SENSe:WAVelength:STARt"}},
        {"FORM REAL", {"FORMat[:DATA]"}},
        {"CHAN 1", {"[SENSe]:CHANnel"}},
        {"SENS:CHAN 1", {"[SENSe]:CHANnel"}},
        // The path of the previous command carries on; a leading colon re-roots.
        {"SENS:WAV:STAR 1;STOP 2", {"SENSe:WAVelength:STARt", "SENSe:WAVelength:STOP"}},
        {"SENS:WAV:STAR 1;:ABOR", {"SENSe:WAVelength:STARt", "ABORt"}},
        {"SENS:WAV:STAR 1;*RST;STOP 2",
         {"SENSe:WAVelength:STARt", "*RST", "SENSe:WAVelength:STOP"}},
        {"SENS:WAV:STAR 1;SWE:SPE 3", {"SENSe:WAVelength:STARt", "undefined"}},
        {"SENS:WAV:STAR 1;:SENS:SWE:SPE 3", {"SENSe:WAVelength:STARt", "SENSe:SWEep:SPEed"}},
        // An implied leaf leaves the path at its parent; so does an implied root.
        {"FORM REAL;BORD SWAP", {"FORMat[:DATA]", "FORMat:BORDer"}},
        {"CHAN 2;FUNC DEV", {"[SENSe]:CHANnel", "[SENSe]:FUNCtion"}},
        {"TRAC2:DATA?;DATA?", {"TRACe#:DATA? #2", "TRACe#:DATA? #2"}},
        // Where the path names nothing, the header is tried from the root.
        {"SENS:WAV:STAR 1;ABOR", {"SENSe:WAVelength:STARt", "ABORt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Resolve(c.text), c.expected);
    }
}

TEST_F(TreeTest, ALaterPatternReplacesTheSameHeader) {
    // Adding a pattern that is already present must replace its entry, so the entry count is taken
    // before the add and compared after it.
    const size_t before = tree.entries().size();
    tree.add("ABORt", [](Call &) {});
    Header h;
    // The header is built by hand rather than parsed: a single node "ABOR" with suffix -1.
    h.nodes = {{"ABOR", -1}};
    Resolution r = tree.resolve(h, {});
    ASSERT_NE(r.entry, nullptr);
    // The entry reached now has a non-empty handler, where the one added in SetUp was null, so the
    // later add won.
    EXPECT_TRUE(static_cast<bool>(r.entry->handler));
    EXPECT_EQ(tree.entries().size(), before);
}

} // namespace
