// The eight namespace exports answer under their plain C names exactly as under their C++
// names: same failures without a module, same frames with one.
#include "library_by_path.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" int PlainNamesDeclaredForC(void);

namespace {

using sotest::LibraryByPath;

using InitLib = void (*)(int);
using OpenPort = int (*)(int);
using Connect = int (*)(int);
using ReleaseAll = void (*)();
using TxData = int (*)(int, unsigned char *, int, int);
using RxData = int (*)(int, char *, int *);
using HandleOnly = int (*)(int);
using GetChData = int (*)(int, float *, int, int *);
using ScanRaw = int (*)(int, int, int, int, int);
using ChScan = int (*)(int, int, int, int, int, int, int);
using Logging = int (*)(int, int, int, int, int);

TEST(PlainNames, DeclaredForCWithTheirArgumentTypes) {
    // The sizeof terms are never evaluated, so the result is always nonzero; the check is that the
    // C file compiled with these calls.
    EXPECT_TRUE(PlainNamesDeclaredForC());
}

TEST(PlainNames, EveryNameAnswersAnInvalidHandleLikeItsTwin) {
    LibraryByPath lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    lib.get<InitLib>("Lumavo_Initialize_Lib")(0);
    const struct {
        const char *name;
        int (*call)(const LibraryByPath &, int handle);
    } cases[] = {
        {"Lumavo_TxData",
         [](const LibraryByPath &l, int h) {
             unsigned char f[11] = {};
             return l.get<TxData>("Lumavo_TxData")(h, f, 11, 0);
         }},
        {"Lumavo_RxData",
         [](const LibraryByPath &l, int h) {
             char m[32];
             int n = 0;
             return l.get<RxData>("Lumavo_RxData")(h, m, &n);
         }},
        {"Lumavo_Is_RxData_Ready",
         [](const LibraryByPath &l, int h) {
             return l.get<HandleOnly>("Lumavo_Is_RxData_Ready")(h);
         }},
        {"Lumavo_Is_TLS_On",
         [](const LibraryByPath &l, int h) { return l.get<HandleOnly>("Lumavo_Is_TLS_On")(h); }},
        {"Lumavo_Get_CH_Data",
         [](const LibraryByPath &l, int h) {
             float s[4];
             int n = 4;
             return l.get<GetChData>("Lumavo_Get_CH_Data")(h, s, 0, &n);
         }},
        {"Lumavo_Start_Scan_Raw",
         [](const LibraryByPath &l, int h) {
             return l.get<ScanRaw>("Lumavo_Start_Scan_Raw")(h, 1520, 1570, 100, 0);
         }},
        {"Lumavo_CH_Scan",
         [](const LibraryByPath &l, int h) {
             return l.get<ChScan>("Lumavo_CH_Scan")(h, 1520, 1570, 100, 1, 0, 0);
         }},
        {"Lumavo_Start_Logging_Data",
         [](const LibraryByPath &l, int h) {
             return l.get<Logging>("Lumavo_Start_Logging_Data")(h, 10, 5, 0, 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stops a case before get would hand back a null pointer that would then be called.
        ASSERT_NE(lib.symbol(c.name), nullptr);
        // Only Initialize_Lib has run, so no handle is open, neither 1001 nor any other value.
        for (int handle : {0, 1000, 1001, 1011, -1})
            EXPECT_EQ(c.call(lib, handle), -1) << "handle " << handle;
    }
}

// "SOFF" through the plain names against a real module: sent, answered, read back.
TEST(PlainNames, RawFrameExchangeWithAModule) {
    kmrtest::SimProcess sim({"--no-laser"});
    LibraryByPath lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    lib.get<InitLib>("Lumavo_Initialize_Lib")(0);
    const int handle = lib.get<OpenPort>("Lumavo_Initialize_Port")(5);
    // The first handle the library gives out is 1001.
    ASSERT_EQ(handle, 1001);

    unsigned char soff[] = {0xAA, 0x53, 0x4F, 0x46, 0x46, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2F};
    EXPECT_EQ(lib.get<TxData>("Lumavo_TxData")(handle, soff, sizeof soff, 1), 1);
    // Checked once, right after TxData returns, without polling.
    EXPECT_EQ(lib.get<HandleOnly>("Lumavo_Is_RxData_Ready")(handle), 1);
    // RxData is given no capacity, so the buffer is sized for the largest reply.
    char message[20027];
    int length = 0;
    ASSERT_EQ(lib.get<RxData>("Lumavo_RxData")(handle, message, &length), 1);
    ASSERT_GE(length, 9);
    // A reply starts with 0xAA followed by the four-letter command it answers.
    EXPECT_EQ(static_cast<unsigned char>(message[0]), 0xAA);
    EXPECT_EQ(std::string(message + 1, 4), "SOFF");

    // The raw exchange leaves the port usable for a normal connection.
    ASSERT_EQ(lib.get<Connect>("Lumavo_Initialize_Connection")(handle), 1);
    EXPECT_EQ(lib.get<HandleOnly>("Lumavo_Is_TLS_On")(handle), 1); // no laser: always light
    lib.get<ReleaseAll>("Lumavo_Release_All")();
}

} // namespace
