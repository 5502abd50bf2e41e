// The link's reader thread on arbitrary bytes: every message it stores must be a whole
// frame as its header announces it, taken unchanged from the bytes that came in.
#include "link/serial_link.h"
#include "memory_serial_port.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

lumavo::CSerialLink *g_link = nullptr;
const std::vector<uint8_t> *g_received = nullptr;

void Fail(const char *what) {
    std::fprintf(stderr, "frame reader: %s\n", what);
    std::abort();
}

void CheckStoredMessage(int) {
    std::vector<uint8_t> message(lumavo::kMaxMessageBytes);
    const int length = g_link->CopyMessage(message.data(), static_cast<int>(message.size()));
    if (length < lumavo::kFrameHeaderBytes || length > lumavo::kMaxMessageBytes)
        Fail("stored length outside a frame's");
    message.resize(static_cast<size_t>(length));
    if (message[0] != lumavo::kFrameStart)
        Fail("stored message does not start with the frame start");
    if (g_link->MessageStatus.load() == 1 &&
        length != lumavo::kFrameHeaderBytes + lumavo::AnnouncedBodyBytes(message.data()))
        Fail("complete message is not as long as its header announces");
    if (std::search(g_received->begin(), g_received->end(), message.begin(), message.end()) ==
        g_received->end())
        Fail("stored message is not a piece of what came in");
}

} // namespace

// Byte 0 sets the largest piece one read returns (1..64, or anything waiting); the rest
// is what the module sends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const size_t largestRead = data[0] >= 64 ? lumavo::kMaxMessageBytes : data[0] + 1u;
    const std::vector<uint8_t> bytes(data + 1, data + size);

    lumavo::CSerialLink link;
    g_link = &link;
    g_received = &bytes;
    link.PortIndex = 0;
    link.OnMessage = CheckStoredMessage;
    if (link.Open() != 1)
        Fail("the in-memory port did not open");
    fuzzline::Put(bytes, largestRead);
    fuzzline::WaitUntilRead();
    link.Close();
    g_link = nullptr;
    return 0;
}
