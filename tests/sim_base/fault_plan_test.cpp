// Fault options as the simulator reads them: names, values and where each fault applies.
#include "module/fault_plan.h"

#include <gtest/gtest.h>

using kmrsim::FaultPlan;
using kmrsim::SimOptions;

namespace {

// Builds a plan the way the simulator does: the options are parsed as a command line and then
// turned into a FaultPlan, so errors from either step reach the caller as exceptions.
FaultPlan plan(std::vector<const char *> args) {
    // A program name goes first because the parser, like main's argv, expects argv[0] ahead of the
    // options.
    args.insert(args.begin(), "kmrsim");
    return FaultPlan::fromOptions(SimOptions::parse(static_cast<int>(args.size()), args.data()));
}

} // namespace

TEST(SimFaultPlan, ReadsEveryFault) {
    FaultPlan p =
        plan({"--fault", "silent", "--fault", "bad-checksum", "--fault", "garbage-before",
              "--fault", "split-pause", "--fault", "trig5", "--fault", "corrupt-cal-byte=0x1000",
              "--fault", "silent-after-pages=3", "--fault", "hang-up"});
    EXPECT_TRUE(p.silent && p.badChecksum && p.garbageBefore && p.splitPause && p.hangUp);
    EXPECT_EQ(p.trigStatus, 5);
    ASSERT_TRUE(p.corruptCalByte);
    // The value 0x1000 was written in hex and reads back as byte offset 4096, so the offset
    // accepts hex.
    EXPECT_EQ(*p.corruptCalByte, 4096u);
    ASSERT_TRUE(p.silentAfterPages);
    EXPECT_EQ(*p.silentAfterPages, 3);
    // Without the page-order fault, servedPage is the identity, checked here for all eight pages
    // 0..7.
    EXPECT_FALSE(p.pageOrder);
    for (uint16_t i = 0; i < 8; ++i)
        EXPECT_EQ(p.servedPage(i), i);

    FaultPlan replies =
        plan({"--fault", "status=3", "--fault", "reply-word=SSON", "--page-order-from", "9"});
    ASSERT_TRUE(replies.replyStatus);
    EXPECT_EQ(*replies.replyStatus, 3);
    EXPECT_EQ(replies.replyWord, "SSON");
    EXPECT_EQ(replies.pageOrderFrom, 9);
}

TEST(SimFaultPlan, PageOrderMaps) {
    FaultPlan reversed = plan({"--fault", "page-order"});
    // Plain page-order reverses pages 0..6 and leaves page 7 in place: 0 serves 6, 6 serves 0, 7
    // serves 7.
    EXPECT_EQ(reversed.servedPage(0), 6);
    EXPECT_EQ(reversed.servedPage(6), 0);
    EXPECT_EQ(reversed.servedPage(7), 7);
    // A listed order maps only the first pages: position 0 serves 9 and position 1 serves 3.
    FaultPlan partial = plan({"--fault", "page-order=9,3"});
    EXPECT_EQ(partial.servedPage(0), 9);
    EXPECT_EQ(partial.servedPage(1), 3);
    EXPECT_EQ(partial.servedPage(2), 2); // pages not named keep their place
}

TEST(SimFaultPlan, WhereFaultsApply) {
    FaultPlan everywhere = plan({"--fault", "trig4", "--fault", "silent"});
    // With no --fault-on, reply faults apply to any command, CKIN included.
    EXPECT_TRUE(everywhere.replyFaultsApply("CKIN"));
    // resolveTrigTarget has to run before trigApplies. As these cases show, false leaves the trig
    // fault on every command, while true limits it to TLSS unless --trig-on names a command.
    everywhere.resolveTrigTarget(false);
    EXPECT_TRUE(everywhere.trigApplies("CKIN"));

    FaultPlan sweepOnly = plan({"--fault", "trig4"});
    sweepOnly.resolveTrigTarget(true);
    EXPECT_TRUE(sweepOnly.trigApplies("TLSS"));
    EXPECT_FALSE(sweepOnly.trigApplies("CKIN"));

    // --trig-on and --fault-on set separate targets, and --fault-on may be repeated, each use
    // adding one command.
    FaultPlan named = plan({"--fault", "trig9", "--trig-on", "SNFV", "--fault", "bad-checksum",
                            "--fault-on", "CTAB", "--fault-on", "SNFV"});
    named.resolveTrigTarget(true);
    EXPECT_TRUE(named.trigApplies("SNFV"));
    EXPECT_FALSE(named.trigApplies("TLSS"));
    EXPECT_TRUE(named.replyFaultsApply("CTAB"));
    EXPECT_FALSE(named.replyFaultsApply("CKIN"));

    // With no trig fault at all, trigApplies stays false even for the sweep command.
    FaultPlan none = plan({});
    none.resolveTrigTarget(true);
    EXPECT_FALSE(none.trigApplies("TLSS"));
}

TEST(SimFaultPlan, RefusesBadSpecs) {
    // Each spec must throw invalid_argument. Out-of-range cases include trig and status above 16
    // bits, an offset of 32768 (past the 8 x 4096-byte image) and nine pages where only eight
    // exist. The others are missing values, a non-numeric list entry, negative counts or
    // durations, a trig word of more than four letters, a zero page-order-from and a reply word of
    // more than four letters.
    const std::vector<std::vector<const char *>> bad = {
        {"--fault", "nonsense"},
        {"--fault", "trig=0"},
        {"--fault", "trig=70000"},
        {"--fault", "corrupt-cal-byte"},
        {"--fault", "corrupt-cal-byte=32768"},
        {"--fault", "corrupt-cal-byte=-1"},
        {"--fault", "page-order=0,1,2,3,4,5,6,7,8"},
        {"--fault", "page-order=1,x"},
        {"--fault", "silent-after-pages=-2"},
        {"--trig-on", "TOOLONG"},
        {"--split-pause-ms", "-5"},
        {"--fault", "status=65536"},
        {"--fault", "status"},
        {"--fault", "reply-word=SIGNAL"},
        {"--page-order-from", "0"},
    };
    // The first two arguments are streamed so that a failure shows which spec was accepted.
    for (const auto &args : bad)
        EXPECT_THROW(plan(args), std::invalid_argument) << args[0] << " " << args[1];
}
