#include "link/frame_assembler.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kmrtest::makeFrame;
using kmrtest::makeRawMessage;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Slice(const Bytes &b, size_t from, size_t to) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

struct Taken {
    Bytes bytes;
    uint64_t start;
    bool operator==(const Taken &) const = default;
};

void PrintTo(const Taken &t, std::ostream *os) {
    *os << t.bytes.size() << " bytes at " << t.start;
}

std::vector<Taken> Drain(lumavo::FrameAssembler &a) {
    std::vector<Taken> out;
    while (const auto m = a.Next()) {
        EXPECT_TRUE(m->complete);
        out.push_back({Bytes(m->bytes, m->bytes + m->length), m->start});
    }
    return out;
}

// Feeds the stream in pieces that end at the given cuts, taking messages after each.
std::vector<Taken> FeedCut(const Bytes &stream, const std::vector<size_t> &cuts) {
    lumavo::FrameAssembler a;
    std::vector<Taken> out;
    size_t from = 0;
    for (size_t cut : cuts) {
        a.Feed(stream.data() + from, cut - from);
        for (Taken &t : Drain(a))
            out.push_back(std::move(t));
        from = cut;
    }
    return out;
}

// Ways to cut a stream: whole, byte by byte, pieces of a few sizes, and at every point
// into two (every point near a frame boundary for long streams).
std::vector<std::pair<std::string, std::vector<size_t>>> Cuttings(size_t length) {
    std::vector<std::pair<std::string, std::vector<size_t>>> ways;
    ways.push_back({"whole", {length}});
    for (size_t piece : {1, 3, 7, 4096}) {
        std::vector<size_t> cuts;
        for (size_t at = piece; at < length; at += piece)
            cuts.push_back(at);
        cuts.push_back(length);
        ways.push_back({"pieces of " + std::to_string(piece), cuts});
    }
    for (size_t at = 1; at<length; at += length> 200 ? 97 : 1)
        ways.push_back({"two at " + std::to_string(at), {at, length}});
    return ways;
}

struct StreamCase {
    const char *name;
    Bytes stream;
    std::vector<Taken> messages;
};

// Whatever the pieces a read hands over, the same messages come out, each at its place
// in the stream.
TEST(FrameAssembler, CutsTheSameMessagesHoweverTheBytesArrive) {
    const Bytes soff = makeFrame("SOFF", {0});
    const Bytes ckin = makeFrame("CKIN", {0, 1});
    const Bytes rule = makeFrame("RULE", {0, 20, 3, 100, 200, 300});
    const Bytes lineBytes{0x0D, 0x0A, 0x11, 0x13, 0x55, 0x00, 0xFF, 0x7E};
    const Bytes falseStarts{0x00, 0xAA, 0x12, 0x34, 0xAA, 0x01, 0xAA, 'S', 'I', 0x00};
    // A word of three capitals and a digit: one letter short of a frame start.
    const Bytes almostAStart{0x55, 0xAA, 'S', 'I', 'G', '1', 0, 0};
    // 0xAA and a word inside a body are data, not a new frame.
    const Bytes startInBody = makeFrame("SIGN", {0, 0xAA53, 0x4947, 0x4E00, 0x0203});
    const Bytes overlong = makeRawMessage("SIGN", 10010, 20022);
    const Bytes cut = Slice(overlong, 0, 20027);
    const Bytes farOverlong = makeRawMessage("TIAS", 0xFFFF, 20030);
    // The rest of a cut body is skipped even where it begins with a start byte.
    const Bytes startInRest = Joined({makeRawMessage("SIGN", 10010, 20020), {0xAA, 0x00}});
    const Bytes largest = makeRawMessage("REFC", 10009, 20020);
    const StreamCase cases[] = {
        {"one frame", soff, {{soff, 0}}},
        {"several frames", Joined({soff, ckin, rule}), {{soff, 0}, {ckin, 11}, {rule, 24}}},
        {"noise before", Joined({lineBytes, rule}), {{rule, 8}}},
        {"false starts before", Joined({falseStarts, ckin}), {{ckin, 10}}},
        {"one letter short", Joined({almostAStart, soff}), {{soff, 8}}},
        {"noise between frames",
         Joined({soff, lineBytes, falseStarts, ckin}),
         {{soff, 0}, {ckin, 29}}},
        {"a start inside a body", Joined({startInBody, soff}), {{startInBody, 0}, {soff, 19}}},
        {"largest message", Joined({largest, soff}), {{largest, 0}, {soff, 20027}}},
        {"overlong is cut, its rest skipped", Joined({overlong, ckin}), {{cut, 0}, {ckin, 20029}}},
        {"far overlong",
         Joined({farOverlong, ckin}),
         {{Slice(farOverlong, 0, 20027), 0}, {ckin, 20037}}},
        {"a cut rest beginning with 0xAA", Joined({startInRest, ckin}), {{cut, 0}, {ckin, 20029}}},
        {"noise only", Joined({lineBytes, falseStarts}), {}},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[how, cuts] : Cuttings(c.stream.size())) {
            SCOPED_TRACE(how);
            ASSERT_EQ(FeedCut(c.stream, cuts), c.messages);
        }
    }
}

TEST(FrameAssembler, HoldsAPartialMessageUntilItsRestComes) {
    const Bytes rule = makeFrame("RULE", {0, 20, 3, 100, 200, 300});
    lumavo::FrameAssembler a;
    a.Feed(rule.data(), 6);
    EXPECT_FALSE(a.Next());
    EXPECT_EQ(a.BodyHeld(), -1) << "no header yet: nothing is overdue";
    a.Feed(rule.data() + 6, 10);
    EXPECT_FALSE(a.Next());
    EXPECT_EQ(a.BodyHeld(), 9);
    EXPECT_EQ(a.FirstHeld(), 0u);
    a.Feed(rule.data() + 16, rule.size() - 16);
    const auto m = a.Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(Bytes(m->bytes, m->bytes + m->length), rule);
    EXPECT_EQ(a.BodyHeld(), -1);
    EXPECT_EQ(a.Skipped(), 0u);
}

// A body that stopped coming is handed on as far as it came; its late rest is noise and
// only the next frame start counts again.
TEST(FrameAssembler, AGivenUpBodyKeepsWhatCameAndSkipsItsRest) {
    const Bytes rule = makeRawMessage("RULE", 49, 100);
    const Bytes ckin = makeFrame("CKIN", {0, 1});
    lumavo::FrameAssembler a;
    EXPECT_FALSE(a.GiveUp()) << "nothing in progress";
    a.Feed(rule.data(), 17);
    EXPECT_FALSE(a.Next());
    const auto partial = a.GiveUp();
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->complete);
    EXPECT_EQ(Bytes(partial->bytes, partial->bytes + partial->length), Slice(rule, 0, 17));
    EXPECT_FALSE(a.GiveUp());

    // A rest that begins with a start byte must not be read as a header.
    const Bytes lateRest{0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const Bytes rest = Joined({lateRest, ckin});
    a.Feed(rest.data(), rest.size());
    const auto next = a.Next();
    ASSERT_TRUE(next);
    EXPECT_EQ(Bytes(next->bytes, next->bytes + next->length), ckin);
    EXPECT_EQ(next->start, 17 + lateRest.size());
    EXPECT_EQ(a.Skipped(), lateRest.size());
}

TEST(FrameAssembler, ClearedBytesAreForgottenAndTheNextFrameIsTaken) {
    const Bytes sign = makeRawMessage("SIGN", 5003, 3000);
    const Bytes soff = makeFrame("SOFF", {0});
    lumavo::FrameAssembler a;
    a.Feed(sign.data(), sign.size());
    EXPECT_FALSE(a.Next());
    a.Clear();
    EXPECT_EQ(a.BodyHeld(), -1);
    EXPECT_FALSE(a.GiveUp());
    a.Feed(soff.data(), soff.size());
    const auto m = a.Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(Bytes(m->bytes, m->bytes + m->length), soff);
    EXPECT_EQ(m->start, sign.size());
}

} // namespace
