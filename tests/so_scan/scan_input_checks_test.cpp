// Arguments the scan exports cannot use: average counts outside what the module takes, and
// missing output arrays, which are skipped like every other missing output.
#include "scan_session.h"

#include <climits>

namespace scantest {
namespace {

// The exact box text for a refused scan argument; each refused average count below must raise this
// one box and no other.
constexpr char kBadParameter[] = "Some parameter is not correct. Can't start Lumavo.";

TEST_F(ScanSession, ChannelScanChecksItsAverageCount) {
    const int handle = Connect({"--model", "1"}, 1);
    // The edges tried are 0 and 256, each refused with -2, against 255, which is accepted after
    // the loop, plus the int extremes, which must not wrap into the accepted values.
    for (int average : {0, -1, 256, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(average);
        // Clearing before each call lets the size check count only the box raised by this one
        // refusal.
        ClearBoxes();
        EXPECT_EQ(KVR_Lumavo::Lumavo_CH_Scan(handle, 1520, 1570, 100, average, 2, 0), -2);
        const std::vector<Box> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kBadParameter);
        EXPECT_EQ(Lumavo_Is_Scan_Done(handle), 0) << "no job was started";
    }
    // After five refusals the same handle must still start and finish a channel scan with 255 and
    // raise no box, so a refusal leaves the session usable.
    ClearBoxes();
    ASSERT_EQ(KVR_Lumavo::Lumavo_CH_Scan(handle, 1520, 1570, 100, 255, 2, 0), 1);
    EXPECT_EQ(WaitForScan(handle), 1);
    EXPECT_TRUE(Boxes().empty());
}

// Picks which of the two output arrays a getter receives; a false member passes nullptr in its
// place.
struct MissingArrayCase {
    const char *name;
    bool axis;   // the first array is passed
    bool values; // the second array is passed
};

TEST_F(ScanSession, MissingDataArraysAreSkipped) {
    const int handle = Connect({"--model", "0"});
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), 1);
    ASSERT_EQ(WaitForScan(handle), 1);

    // A sentinel that no spectrum value is expected to equal, so the count of elements that differ
    // from it is the number the library wrote.
    constexpr float kUntouched = -12345.0f;
    auto written = [&](const std::vector<float> &v) {
        return static_cast<int>(
            std::count_if(v.begin(), v.end(), [&](float x) { return x != kUntouched; }));
    };
    const MissingArrayCase cases[] = {
        {"no axis", false, true}, {"no values", true, false}, {"neither", false, false}};
    for (const MissingArrayCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both arrays are far larger than the 1001 and 9000 expected counts, so any extra writes
        // would show in the count.
        std::vector<float> axis(20480, kUntouched), values(20480, kUntouched);
        float *a = c.axis ? axis.data() : nullptr;
        float *v = c.values ? values.data() : nullptr;

        EXPECT_EQ(Lumavo_Get_ScanData(handle, a, v, 1001, 0), 1);
        EXPECT_EQ(written(axis), c.axis ? 1001 : 0);
        EXPECT_EQ(written(values), c.values ? 1001 : 0);

        std::fill(axis.begin(), axis.end(), kUntouched);
        std::fill(values.begin(), values.end(), kUntouched);
        int count = -1;
        EXPECT_EQ(Lumavo_Get_AlignMode_Data(handle, a, v, &count, 0), 1);
        EXPECT_EQ(count, 9000);
        EXPECT_EQ(written(axis), c.axis ? count : 0);
        EXPECT_EQ(written(values), c.values ? count : 0);

        count = -1;
        EXPECT_EQ(KVR_Lumavo::Lumavo_Get_CH_Data(handle, v, 1, &count), 1);
        EXPECT_EQ(count, 9000);
    }
}

} // namespace
} // namespace scantest
