// Handles, version and the failures that need no module.
#include "lumavo.h"
#include "sim_process.h"
#include "so_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// Repeats the set-up of LibraryTest, but the tear-down only removes the handler, so a test here
// that opens a port must release it itself.
class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        Lumavo_Set_Message_Handler(&sotest::RecordBox);
        Lumavo_Initialize_Lib(1);
        sotest::ClearBoxes();
    }
    void TearDown() override { Lumavo_Set_Message_Handler(nullptr); }
};

TEST_F(Handles, OutOfRangeHandlesFailWithoutABox) {
    unsigned char info[150];
    char message[16];
    int length = 0;
    // The values lie on both sides of the ten handles 1001..1010 and include the int extremes.
    // Every one fails without a box, unlike a free handle inside the range.
    for (int h : {1000, 1011, 0, -1, -5, INT_MIN, INT_MAX, 2001}) {
        EXPECT_EQ(Lumavo_Release(h), -1) << h;
        EXPECT_EQ(Lumavo_Initialize_Connection(h), -1) << h;
        EXPECT_EQ(Lumavo_Get_Info(h, info), -1) << h;
        EXPECT_EQ(KVR_Lumavo::Lumavo_Is_RxData_Ready(h), -1) << h;
        EXPECT_EQ(KVR_Lumavo::Lumavo_RxData(h, message, &length), -1) << h;
        EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(h), -1) << h;
        // Null buffers are passed with a count of 10, so the handle check has to come before
        // anything is copied.
        EXPECT_EQ(Lumavo_Get_ScanData(h, nullptr, nullptr, 10, 0), -1) << h;
    }
    EXPECT_TRUE(sotest::Boxes().empty());
}

TEST_F(Handles, FreeSlotHandleFailsWithABoxOnlyWhenMessagesAreOn) {
    for (int h = 1001; h <= 1010; ++h)
        EXPECT_EQ(Lumavo_Release(h), -1) << h;
    const auto boxes = sotest::Boxes();
    ASSERT_EQ(boxes.size(), 10u);
    for (const auto &b : boxes)
        EXPECT_EQ(b, "Lumavo Error|Invailid Lumavo Handle.");

    // Initialize_Lib(0) turns boxes off. The same free handles then still return -1 but record
    // nothing.
    Lumavo_Initialize_Lib(0);
    sotest::ClearBoxes();
    EXPECT_EQ(Lumavo_Release(1005), -1);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(1010), -1);
    EXPECT_TRUE(sotest::Boxes().empty());
}

TEST_F(Handles, VersionIsExactlyEightBytes) {
    char buffer[12];
    // The 0x7E filler lets the loop prove that exactly eight bytes are written, with no terminator
    // after them.
    std::memset(buffer, 0x7E, sizeof buffer);
    Lumavo_Get_Lib_Version(buffer);
    EXPECT_EQ(std::string(buffer, 8), "10.03.0C");
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(buffer[i], 0x7E) << i;
}

TEST_F(Handles, NegativePortIndexFailsSilently) {
    EXPECT_EQ(Lumavo_Initialize_Port(-1), -1);
    EXPECT_EQ(Lumavo_Initialize_Port(INT_MIN), -1);
    EXPECT_TRUE(sotest::Boxes().empty());
}

TEST_F(Handles, MissingPortFailsWithItsBoxAndLeavesTheSlotFree) {
    kmrtest::TempComDir empty;
    EXPECT_EQ(Lumavo_Initialize_Port(5), -1);
    ASSERT_EQ(sotest::Boxes().size(), 1u);
    EXPECT_EQ(sotest::Boxes()[0], "Lumavo Error|Failed to Initialize Lumavo Port.");
    // The recorder is cleared after the failed open. A single box from releasing 1001 then marks
    // it as a free in-range slot, since an out-of-range handle gives none.
    sotest::ClearBoxes();
    EXPECT_EQ(Lumavo_Release(1001), -1);
    EXPECT_EQ(sotest::Boxes().size(), 1u); // the handle's slot is free again
}

TEST_F(Handles, GettersWithoutAFinishedJobReturnTheStatusAndCopyNothing) {
    kmrtest::SimProcess sim({"--no-laser"});
    const int h = Lumavo_Initialize_Port(5);
    ASSERT_EQ(h, 1001);
    float axis[4] = {7, 7, 7, 7};
    float values[4] = {7, 7, 7, 7};
    int count = 99;
    // With no finished job, each getter returns status 0, even for a negative count. The buffers
    // keep their 7s and count keeps 99.
    EXPECT_EQ(Lumavo_Get_ScanData(h, axis, values, 4, 0), 0);
    EXPECT_EQ(Lumavo_Get_ScanData(h, axis, values, -4, 0), 0);
    EXPECT_EQ(Lumavo_Get_AlignMode_Data(h, axis, values, &count, 0), 0);
    EXPECT_EQ(KVR_Lumavo::Lumavo_Get_CH_Data(h, values, 0, &count), 0);
    EXPECT_EQ(count, 99);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(axis[i], 7);
        EXPECT_EQ(values[i], 7);
    }
    EXPECT_EQ(Lumavo_Release(h), 1);
}

} // namespace
