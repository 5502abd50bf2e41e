// The frame assembler on arbitrary bytes: the messages it cuts are pieces of what came in,
// in order, as long as their headers announce, and the same however the bytes are split.
#include "link/frame_assembler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Taken {
    std::vector<uint8_t> bytes;
    uint64_t start;
    bool complete;
    bool operator==(const Taken &) const = default;
};

void Fail(const char *what) {
    std::fprintf(stderr, "frame assembler: %s\n", what);
    std::abort();
}

// Feeds in pieces of `piece` bytes, ends by giving up what is still in progress.
std::vector<Taken> Cut(const std::vector<uint8_t> &bytes, size_t piece) {
    lumavo::FrameAssembler a;
    std::vector<Taken> out;
    uint64_t taken = 0;
    auto take = [&](const lumavo::FrameAssembler::Message &m) {
        out.push_back({std::vector<uint8_t>(m.bytes, m.bytes + m.length), m.start, m.complete});
        taken += static_cast<uint64_t>(m.length);
    };
    for (size_t at = 0; at < bytes.size(); at += piece) {
        a.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        while (const auto m = a.Next())
            take(*m);
        if (a.Skipped() + taken + (a.Fed() - a.FirstHeld()) != a.Fed())
            Fail("bytes neither taken, skipped nor held");
    }
    const bool inBody = a.BodyHeld() >= 0;
    if (const auto m = a.GiveUp())
        take(*m);
    else if (inBody)
        Fail("a body in progress was not given up");
    return out;
}

} // namespace

// Byte 0 sets the piece size (1..256); the rest is what the module sends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const size_t piece = data[0] + 1u;
    const std::vector<uint8_t> bytes(data + 1, data + size);

    const std::vector<Taken> whole = Cut(bytes, bytes.size() + 1);
    if (Cut(bytes, piece) != whole)
        Fail("pieces give other messages than the whole");
    uint64_t end = 0;
    for (const Taken &t : whole) {
        const size_t length = t.bytes.size();
        if (t.start < end || t.start + length > bytes.size())
            Fail("message out of order or beyond the input");
        if (!std::equal(t.bytes.begin(), t.bytes.end(), bytes.begin() + static_cast<long>(t.start)))
            Fail("message is not the bytes at its place");
        if (length < static_cast<size_t>(lumavo::kFrameHeaderBytes) ||
            length > static_cast<size_t>(lumavo::kMaxMessageBytes) ||
            t.bytes[0] != lumavo::kFrameStart)
            Fail("message without a header");
        if (t.complete && length != static_cast<size_t>(lumavo::kFrameHeaderBytes +
                                                        lumavo::AnnouncedBodyBytes(t.bytes.data())))
            Fail("complete message is not as long as its header announces");
        end = t.start + length;
    }
    return 0;
}
