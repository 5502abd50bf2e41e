// Limits files: what is refused on load and the message naming it; verdicts per rule, per
// channel and overall, including figures that were not measured.
#include "product_limits.h"
#include "verdicts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace station::production;

// A valid file with eight channels and five rules, one per quantity; only the bandwidthNm rule
// carries a levelDb.
const char *kGood = R"({
  "product": "DMX-100G-8",
  "channelCount": 8,
  "limits": [
    {"quantity": "insertionLossDb", "max": 2.0},
    {"quantity": "bandwidthNm", "levelDb": -0.5, "min": 0.2},
    {"quantity": "rippleDb", "max": 0.5},
    {"quantity": "offsetPm", "min": -20, "max": 20},
    {"quantity": "adjacentIsolationDb", "min": 25}
  ]
})";

TEST(LimitsFile, TheExampleLoadsAndReadsBackTheSame) {
    const LimitsLoad load = ParseLimits(kGood);
    ASSERT_TRUE(load.limits) << load.error;
    const Limits &l = *load.limits;
    EXPECT_EQ(l.product, "DMX-100G-8");
    EXPECT_EQ(l.channelCount, 8);
    ASSERT_EQ(l.rules.size(), 5u);
    EXPECT_EQ(l.rules[1].quantity, Quantity::BandwidthNm);
    EXPECT_EQ(l.rules[1].levelDb, -0.5);
    EXPECT_EQ(l.rules[3].min, -20.0);
    EXPECT_EQ(l.rules[3].max, 20.0);
    // The first rule gives only max, so its min is empty rather than zero.
    EXPECT_FALSE(l.rules[0].min);
    // LevelsNeeded collects the levelDb values of the rules, here the single -0.5.
    EXPECT_EQ(LevelsNeeded(l), std::vector<double>{-0.5});

    // Writing the limits out and parsing them again must give the same JSON, so LimitsToJson keeps
    // everything ParseLimits read.
    const LimitsLoad again = ParseLimits(LimitsToJson(l));
    ASSERT_TRUE(again.limits) << again.error;
    EXPECT_EQ(LimitsToJson(*again.limits), LimitsToJson(l));
}

// Each bad file is refused, and the message names the culprit (and the likely fix for a
// misspelt name).
TEST(LimitsFile, BadFilesAreRefusedNamingWhatIsWrong) {
    // Every string in mentions must appear in the error text; a misspelt name is expected to come
    // with the name it most likely meant.
    struct Case {
        std::string name;
        std::string json;
        std::vector<std::string> mentions;
    } cases[] = {
        {"not JSON", R"({"product": "X", "limits": [)", {"not valid JSON"}},
        {"top not an object", R"([1, 2])", {"expected an object", "array"}},
        {"misspelt top key", R"({"product": "X", "limit": []})", {"'limit'", "'limits'"}},
        {"product missing", R"({"limits": []})", {"'product' is missing"}},
        {"product a number", R"({"product": 7, "limits": []})", {"product", "a number"}},
        {"count a string",
         R"({"product": "X", "channelCount": "8", "limits": []})",
         {"channelCount", "string"}},
        {"count fractional",
         R"({"product": "X", "channelCount": 7.5, "limits": []})",
         {"channelCount", "7.5"}},
        {"limits an object", R"({"product": "X", "limits": {}})", {"limits", "object"}},
        {"unknown quantity",
         R"({"product": "X", "limits": [{"quantity": "insertionLoss", "max": 2}]})",
         {"limits[0].quantity", "'insertionLoss'", "'insertionLossDb'"}},
        {"quantity nobody knows",
         R"({"product": "X", "limits": [{"quantity": "colour", "max": 2}]})",
         {"unknown quantity 'colour'"}},
        {"misspelt rule key",
         R"({"product": "X", "limits": [{"quantity": "rippleDb", "maxx": 0.5}]})",
         {"limits[0]", "'maxx'", "'max'"}},
        {"max a string",
         R"({"product": "X", "limits": [{"quantity": "rippleDb", "max": "0.5"}]})",
         {"limits[0].max", "expected a number", "string"}},
        {"min a boolean",
         R"({"product": "X", "limits": [{"quantity": "rippleDb", "min": true}]})",
         {"limits[0].min", "boolean"}},
        {"no bound",
         R"({"product": "X", "limits": [{"quantity": "rippleDb"}]})",
         {"rippleDb", "'min', 'max'"}},
        {"min above max",
         R"({"product": "X", "limits": [{"quantity": "offsetPm", "min": 20, "max": -20}]})",
         {"min 20", "max -20"}},
        {"bandwidth without level",
         R"({"product": "X", "limits": [{"quantity": "bandwidthNm", "min": 0.2}]})",
         {"levelDb"}},
        {"bandwidth level above the peak",
         R"({"product": "X", "limits": [{"quantity": "bandwidthNm", "levelDb": 3, "min": 0.2}]})",
         {"levelDb", "below 0"}},
        {"level on another quantity",
         R"({"product": "X", "limits": [{"quantity": "rippleDb", "levelDb": -3, "max": 1}]})",
         {"levelDb", "rippleDb"}},
        {"second rule bad",
         R"({"product": "X", "limits": [{"quantity": "rippleDb", "max": 1}, "ripple"]})",
         {"limits[1]", "string"}},
    };
    // SCOPED_TRACE adds the case's name to any failure message from the checks below.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LimitsLoad load = ParseLimits(c.json);
        // A refused file yields no limits at all, not a partial set.
        EXPECT_FALSE(load.limits);
        for (const std::string &m : c.mentions)
            EXPECT_NE(load.error.find(m), std::string::npos) << load.error << " lacks " << m;
    }
}

TEST(LimitsFile, FilesAreReadAndAMissingOneIsNamed) {
    // mkstemp replaces the six X's with a unique name and creates the file; the descriptor is
    // closed and the file is then written through ofstream.
    char path[] = "/tmp/limits-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    { std::ofstream(path) << R"({"product": "X", "limits": [{"quantity": "rippel", "max": 1}]})"; }
    const LimitsLoad bad = LoadLimitsFile(path);
    EXPECT_FALSE(bad.limits);
    // The error names the file's path as well as the problem, and 'rippel' is answered with
    // 'rippleDb'.
    EXPECT_NE(bad.error.find(path), std::string::npos) << bad.error;
    EXPECT_NE(bad.error.find("'rippleDb'"), std::string::npos) << bad.error;
    // Once the file is removed, loading it fails with an error that still names the path.
    std::remove(path);
    const LimitsLoad missing = LoadLimitsFile(path);
    EXPECT_FALSE(missing.limits);
    EXPECT_NE(missing.error.find(path), std::string::npos) << missing.error;
}

// Figures for one channel that pass every rule of kGood unless il, bw05 or offsetPm say otherwise;
// ripple 0.1 dB and isolation 30 dB are fixed.
ChannelFigures Channel(double il, double bw05, double offsetPm) {
    ChannelFigures c;
    c.insertionLossDb = il;
    c.offsetPm = offsetPm;
    c.rippleDb = 0.1;
    c.adjacentIsolationDb = 30.0;
    // One width entry at -0.5 dB; its flag is true only for a finite bw05, so NAN makes it a width
    // that was not reached.
    c.widths = {{-0.5, std::isfinite(bw05), 0.0, 0.0, bw05}};
    return c;
}

TEST(Verdicts, EachRuleEachChannelAndTheWhole) {
    const Limits limits = *ParseLimits(kGood).limits;
    // Expected outcome per case: overall pass, channel-count pass, each channel's pass, and the
    // index of the one rule that fails in a failing channel.
    struct Case {
        std::string name;
        std::vector<ChannelFigures> channels;
        bool pass;
        bool countPass;
        std::vector<bool> channelPass;
        int failingRule; // in the first failing channel, -1 none
    } cases[] = {
        {"all inside", std::vector<ChannelFigures>(8, Channel(1.5, 0.3, 5.0)), true, true,
         std::vector<bool>(8, true), -1},
        {"bounds are inclusive", std::vector<ChannelFigures>(8, Channel(2.0, 0.2, -20.0)), true,
         true, std::vector<bool>(8, true), -1},
        {"seven channels", std::vector<ChannelFigures>(7, Channel(1.5, 0.3, 5.0)), false, false,
         std::vector<bool>(7, true), -1},
        {"channel 3 too lossy",
         {},
         false,
         true,
         {true, true, false, true, true, true, true, true},
         0},
        {"channel 8 width not reached",
         {},
         false,
         true,
         {true, true, true, true, true, true, true, false},
         1},
        {"no channel", {}, false, false, {}, -1},
    };
    // Cases 3 and 4 copy the eight passing channels and change one: a loss of 2.01 dB breaks the
    // 2.0 max of rule 0, and a NAN width breaks the bandwidth rule 1.
    cases[3].channels = cases[0].channels;
    cases[3].channels[2].insertionLossDb = 2.01;
    cases[4].channels = cases[0].channels;
    cases[4].channels[7] = Channel(1.5, NAN, 5.0);
    // "bounds are inclusive" passes with loss exactly 2.0, width exactly 0.2 and offset exactly
    // -20; "seven channels" passes each channel yet fails overall on the count of 8, and an empty
    // list fails the count too.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict v = Judge(limits, c.channels);
        EXPECT_EQ(v.pass, c.pass);
        EXPECT_EQ(v.channelCountPass, c.countPass);
        // channelCount reports the channels judged, not the count the limits ask for.
        EXPECT_EQ(v.channelCount, static_cast<int>(c.channels.size()));
        ASSERT_EQ(v.channels.size(), c.channelPass.size());
        for (size_t i = 0; i < v.channels.size(); ++i) {
            EXPECT_EQ(v.channels[i].pass, c.channelPass[i]) << "channel " << i + 1;
            // Channels are numbered from 1.
            EXPECT_EQ(v.channels[i].channel, static_cast<int>(i) + 1);
            // Every channel gets one verdict per rule, indexed like the rules.
            ASSERT_EQ(v.channels[i].rules.size(), limits.rules.size());
            if (!c.channelPass[i]) {
                EXPECT_FALSE(v.channels[i].rules[static_cast<size_t>(c.failingRule)].pass);
                int failing = 0;
                for (const RuleVerdict &r : v.channels[i].rules)
                    failing += r.pass ? 0 : 1;
                // A failing channel in these cases breaks exactly one rule.
                EXPECT_EQ(failing, 1);
            }
        }
    }
}

} // namespace
