/*
 * Feeds byte chunks into a MessageReader and drains it, checking that messages are cut at line
 * feeds and that a CR just before the LF is dropped. A message longer than the reader's limit
 * comes out as one TooLong item in its place. feed only stores bytes, and next hands back one
 * complete item at a time, so each case feeds every chunk before draining.
 */
#include "scpi/message_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kmrd::scpi::MessageReader;
using kmrd::scpi::ReadItem;

// Items as text: messages as they are, an over-long one as "<too long>".
std::vector<std::string> Drain(MessageReader &r) {
    std::vector<std::string> out;
    // next returns an empty optional once no complete item is left, so trailing bytes without a
    // line feed stay buffered and are not returned.
    while (auto item = r.next())
        out.push_back(item->kind == ReadItem::Kind::TooLong ? "<too long>" : item->text);
    return out;
}

TEST(MessageReader, CutsAtLineFeedsWhateverTheChunks) {
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"one", {"*IDN?\n"}, {"*IDN?"}},
        {"CR LF", {"*IDN?\r\n"}, {"*IDN?"}},
        {"CR elsewhere is kept", {"A\rB\n"}, {"A\rB"}},
        {"two in one chunk", {"A\nB\n"}, {"A", "B"}},
        {"split across chunks", {"SENS:WA", "V:STAR 1", "530\r", "\n"}, {"SENS:WAV:STAR 1530"}},
        {"unfinished waits", {"A\nB"}, {"A"}},
        {"empty lines", {"\n\r\n"}, {"", ""}},
        {"NUL bytes pass", {std::string("A\0B\n", 4)}, {std::string("A\0B", 3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case keeps leftover bytes of one case from joining the next.
        MessageReader r;
        for (const std::string &chunk : c.chunks)
            r.feed(chunk.data(), chunk.size());
        EXPECT_EQ(Drain(r), c.expected);
    }
}

TEST(MessageReader, DropsOverLongMessagesInOrderAndResynchronises) {
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        std::vector<std::string> expected;
    };
    // Limit 8 bytes.
    const std::vector<Case> cases = {
        {"exactly the limit", {"12345678\n"}, {"12345678"}},
        {"one over", {"123456789\nA\n"}, {"<too long>", "A"}},
        {"over in pieces, then more",
         {"B\n1234", "56789", "abcdef", "gh\nC\n"},
         {"B", "<too long>", "C"}},
        {"two floods", {"123456789\n", "123456789\nZ\n"}, {"<too long>", "<too long>", "Z"}},
        {"flood never ends", {"123456789", "0123456789"}, {"<too long>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a limit of 8, a 9-byte message becomes one TooLong item, and the bytes up to its
        // line feed are discarded. As the last case shows, the item appears once the limit is
        // passed, even before any line feed arrives.
        MessageReader r(8);
        for (const std::string &chunk : c.chunks)
            r.feed(chunk.data(), chunk.size());
        EXPECT_EQ(Drain(r), c.expected);
    }
}

TEST(MessageReader, AFloodWithoutLineFeedHoldsNoMoreThanTheLimit) {
    MessageReader r;
    // 64 chunks of 64 KiB with no line feed anywhere.
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i) { // 4 MiB
        r.feed(chunk.data(), chunk.size());
        // buffered must stay within kMaxMessageBytes after every chunk, so a line that never ends
        // cannot keep growing the buffer.
        ASSERT_LE(r.buffered(), kmrd::scpi::kMaxMessageBytes);
    }
    // The first line feed ends the flood, yielding one TooLong item, and the message after it is
    // read normally.
    r.feed("\n*IDN?\n", 7);
    EXPECT_EQ(Drain(r), (std::vector<std::string>{"<too long>", "*IDN?"}));
    // Nothing remains buffered once both items are drained.
    EXPECT_EQ(r.buffered(), 0u);
}

} // namespace
