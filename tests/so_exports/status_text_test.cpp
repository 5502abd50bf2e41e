// Lumavo_Status_Text: a text for every code the library gives, the library's own box text
// where it has one, and the box a failing export shows is the text of the code it returns.
#include "library_by_path.h"
#include "sim_process.h"
#include "so_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sotest::LibraryByPath;
using StatusText = const char *(*)(int);

TEST(StatusText, EveryCodeHasItsText) {
    LibraryByPath lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    auto text = lib.get<StatusText>("Lumavo_Status_Text");
    ASSERT_NE(text, nullptr);
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {1, "Success"},
        {-1, "Invailid Lumavo Handle."},
        {-2, "Some parameter is not correct. Can't start Lumavo."},
        {-3, "TLS Sweepping setting is out of range. Can't start Lumavo."},
        {-4, "Failed to connect to Lumavo."},
        {-5, "Lumavo is not connected or connection error. Can't start Lumavo."},
        {-6, "No complete reply from the module in time."},
        {-7, "Writing to the serial port failed."},
        {-8, "Lumavo TLS input is not detected. Can't start Lumavo."},
        {-9, "The scan was stopped."},
        {-10, "The module reported an error during the sweep."},
        {-11, "The module's reply was malformed or failed its checksum."},
        {-21, "Can't get correct Frequency Clock Signal."},
        {-22, "KMR Channel ID is out of range. Can't start Lumavo."},
        {-23, "CH-1: Input light level is too high\nSignal level is saturated.\nPlease reduce "
              "input light level.\n"},
        {-24, "CH-2: Input light level is too high\nSignal level is saturated.\nPlease reduce "
              "input light level.\n"},
        {-25, "CH-3: Input light level is too high\nInternal reference level is saturated.\n"
              "Please reduce input light level.\n"},
        {-27, "KMR Module waits for TLS trigger TIME-OUT.\nPlease Check TLS Trigger."},
        {-28, "KMR Module waits for TLS Sweep Clock TIME-OUT.\nPlease Check TLS Sweep Clook."},
        // Codes the library never gives.
        {0, "Unknown result code"},
        {2, "Unknown result code"},
        {-12, "Unknown result code"},
        {-26, "Unknown result code"},
        {-2147483647 - 1, "Unknown result code"},
    };
    // A non-null text is required for every code, known or not.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const char *got = text(c.code);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.text);
    }
}

using InitLib = void (*)(int);
using SetHandler = void (*)(void (*)(const char *, const char *, int));
using OpenPort = int (*)(int);
using HandleOnly = int (*)(int);
using StartScan = int (*)(int, int, int, int, int, int, int, int);

// The texts are the boxes' own: each failing export's box equals the text of its code.
TEST(StatusText, FailingExportsShowTheTextOfTheirCode) {
    kmrtest::SimProcess sim({"--no-laser"});
    LibraryByPath lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    auto text = lib.get<StatusText>("Lumavo_Status_Text");
    lib.get<SetHandler>("Lumavo_Set_Message_Handler")(&sotest::RecordBox);
    lib.get<InitLib>("Lumavo_Initialize_Lib")(1);
    const int handle = lib.get<OpenPort>("Lumavo_Initialize_Port")(5);
    // Each case below runs against this handle; the second case connects it, so later cases rely
    // on their order.
    ASSERT_EQ(handle, 1001);
    auto start = lib.get<StartScan>("Lumavo_Start_Scan");
    const struct {
        const char *what;
        int (*call)(const LibraryByPath &, StartScan, int);
    } cases[] = {
        {"free slot released", [](const LibraryByPath &l, StartScan,
                                  int) { return l.get<HandleOnly>("Lumavo_Release")(1007); }},
        {"zero points",
         [](const LibraryByPath &l, StartScan s, int h) {
             EXPECT_EQ(l.get<HandleOnly>("Lumavo_Initialize_Connection")(h), 1);
             return s(h, 1520, 1570, 100, 1, 0, 0, 0);
         }},
        {"channel -1", [](const LibraryByPath &, StartScan s,
                          int h) { return s(h, 1520, 1570, 100, 1, 10001, -1, 0); }},
        {"21 s sweep", [](const LibraryByPath &, StartScan s,
                          int h) { return s(h, 1500, 1605, 5, 1, 10001, 0, 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sotest::ClearBoxes();
        // Boxes are cleared before each call so only that call's boxes are compared.
        const int code = c.call(lib, start, handle);
        EXPECT_LT(code, 0);
        const auto boxes = sotest::Boxes();
        ASSERT_FALSE(boxes.empty());
        // RecordBox stores "title|text"; the last box is compared because a call may show earlier
        // boxes first.
        EXPECT_EQ(boxes.back(), std::string("Lumavo Error|") + text(code));
    }
    // There is no fixture here, so the test releases the handles and detaches its handler itself.
    lib.get<void (*)()>("Lumavo_Release_All")();
    lib.get<SetHandler>("Lumavo_Set_Message_Handler")(nullptr);
}

} // namespace
