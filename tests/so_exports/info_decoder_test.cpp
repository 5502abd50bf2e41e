// One decoder of the information block for every face: the block a real module gives,
// decoded in C, holds the identity the module was given; the edges of the layout (padding
// inside a field, negative ranges, full-width fields) decode as laid down.
#include "library_by_path.h"
#include "lumavo_info.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Defined in the C file, so its headers are compiled as C and linked here.
extern "C" void DecodeInfoFromC(const unsigned char *block, LumavoInfo *info);

namespace {

TEST(InfoDecoder, BlockOfARealModule) {
    kmrtest::SimProcess sim({"--no-laser", "--model", "1", "--pn", "KMR-TEST-PN", "--serial",
                             "SN-0042", "--mfg-date", "03/14/2026", "--fw-version", "4.01.02",
                             "--hw-version", "HW-C3", "--temperature", "31.7"});
    sotest::LibraryByPath lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    lib.get<void (*)(int)>("Lumavo_Initialize_Lib")(0);
    const int handle = lib.get<int (*)(int)>("Lumavo_Initialize_Port")(5);
    ASSERT_EQ(lib.get<int (*)(int)>("Lumavo_Initialize_Connection")(handle), 1);
    unsigned char block[LUMAVO_INFO_BYTES] = {};
    ASSERT_EQ(lib.get<int (*)(int, unsigned char *)>("Lumavo_Get_Info")(handle, block), 1);
    // The block is a copy, so decoding it after the release still works.
    lib.get<void (*)()>("Lumavo_Release_All")();

    LumavoInfo info;
    DecodeInfoFromC(block, &info);
    EXPECT_STREQ(info.partNumber, "KMR-TEST-PN");
    EXPECT_STREQ(info.serialNumber, "SN-0042");
    EXPECT_STREQ(info.manufactureDate, "03/14/2026");
    EXPECT_STREQ(info.firmwareVersion, "4.01.02");
    EXPECT_STREQ(info.hardwareVersion, "HW-C3");
    EXPECT_EQ(info.temperatureTenths, 317);
    EXPECT_STREQ(info.modelName, "KMR-200");
    EXPECT_EQ(info.inputChannels, 1);
    EXPECT_GT(info.powerRangeStopPm, info.powerRangeStartPm);
    // 1000000 pm is 1000 nm.
    EXPECT_GT(info.powerRangeStartPm, 1000000); // a telecom band, in pm
}

// Writes most significant byte first, the layout BigEndian32 reads in the connection tests.
void PutInt32(unsigned char *at, unsigned int u) {
    at[0] = static_cast<unsigned char>(u >> 24);
    at[1] = static_cast<unsigned char>(u >> 16);
    at[2] = static_cast<unsigned char>(u >> 8);
    at[3] = static_cast<unsigned char>(u);
}

TEST(InfoDecoder, EdgesOfTheLayout) {
    unsigned char block[LUMAVO_INFO_BYTES];
    std::memset(block, 0, sizeof block);
    // P/N filling all 20 bytes (no terminator in the block), S/N with padding inside.
    std::memcpy(block, "ABCDEFGHIJKLMNOPQRST", 20);
    // Zero bytes inside a field are dropped, not taken as its end, so this decodes as "SNX1".
    std::memcpy(block + 20, "SN\0\0X1", 6);
    std::memcpy(block + 58, "HHHHHHHHHHHH", 12);
    // 0xFFFF must come back as 65535: the temperature bytes are read unsigned.
    block[70] = 0xFF;
    block[71] = 0xFF;
    std::memcpy(block + 72, "KMR-200DC", 9);
    block[93] = 2;
    PutInt32(block + 94, 0x80000000u);
    PutInt32(block + 98, 0x7FFFFFFFu);
    PutInt32(block + 102, 0xFFFFFFFFu);
    PutInt32(block + 106, 1630000u);

    for (bool fromC : {false, true}) {
        SCOPED_TRACE(fromC ? "decoded in C" : "decoded in C++");
        LumavoInfo info;
        // Filling with 0x5A means a field the decoder leaves unwritten or unterminated cannot pass
        // as empty by chance.
        std::memset(&info, 0x5A, sizeof info);
        if (fromC)
            DecodeInfoFromC(block, &info);
        else
            Lumavo_Decode_Info(block, &info);
        // All 20 bytes are used and the decoder supplies the terminator the block lacks.
        EXPECT_STREQ(info.partNumber, "ABCDEFGHIJKLMNOPQRST");
        EXPECT_STREQ(info.serialNumber, "SNX1");
        EXPECT_STREQ(info.manufactureDate, "");
        EXPECT_STREQ(info.hardwareVersion, "HHHHHHHHHHHH");
        EXPECT_EQ(info.temperatureTenths, 65535);
        EXPECT_STREQ(info.modelName, "KMR-200DC");
        EXPECT_EQ(info.inputChannels, 2);
        // Written as -2147483647 - 1 because 2147483648 does not fit in an int.
        EXPECT_EQ(info.powerRangeStartPm, -2147483647 - 1);
        EXPECT_EQ(info.powerRangeStopPm, 2147483647);
        EXPECT_EQ(info.clockRangeStartPm, -1);
        EXPECT_EQ(info.clockRangeStopPm, 1630000);
    }
}

} // namespace
