// Receiving, verifying and decoding calibration tables built by an independent writer.
#include "base/model_profile.h"
#include "calibration_fixture.h"

#include <algorithm>
#include <cstring>

namespace caltest {
namespace {

// The exact text the failure box must carry when the table's checksum does not match. The
// corrupt-table test compares against it word for word.
constexpr char kCrcError[] = "Failed to Load Lumavo Calibration Table [CRC Error].";

// Both the module's CRC routine and the fixture's own ModbusCrc must give the catalogue check
// value for "123456789". Without that, tables built by the writer would not verify.
TEST(Crc16Modbus, MatchesTheCatalogueCheckValue) {
    const char *check = "123456789";
    EXPECT_EQ(lumavo::RUVizeDoc::Crc16Modbus(reinterpret_cast<const uint8_t *>(check), 9), 0x4B37);
    EXPECT_EQ(ModbusCrc(reinterpret_cast<const uint8_t *>(check), 9), 0x4B37);
}

// A table with every decoded field set to a recognisable value.
CalImageWriter FullTable() {
    // Offsets are logical table positions. The writer, not this function, applies each region's
    // byte order on transmission.
    CalImageWriter w;
    w.Text(10, "ID-ONE");
    // This field runs from 20 to 39. The decoder must stop at the field's width, and the test
    // expects all 20 characters in TableText3.
    w.Text(20, "0123456789ABCDEFGHIJ"); // fills its field: no terminator
    w.Text(40, "four");
    w.Text(60, "five");
    w.Text(80, "two");
    // The two halves at 120 and 130 are joined with ", " into TableText6.
    w.Text(120, "HALF-A");
    w.Text(130, "HALF-B");
    // Byte 143 is the breakpoint count: 12, within the 15-entry capacity.
    w.Byte(143, 12);
    // Word 144 is the power-reference point count. 1001 is exactly the capacity, so no clamping
    // happens here.
    w.Word(144, 1001);
    w.Word(146, 0);
    // Word 148 selects clock kind 1, so words 150–158 are read as base frequency, FSR and offset.
    w.Word(148, 1);
    w.Dword(150, 191234567); // base frequency 191234.567 GHz
    w.Dword(154, 50123);     // FSR 50.123 GHz
    w.Word(158, 77);
    w.Dword(160, 1510000);
    w.Dword(164, 1610000);
    // Byte 169 is the model type. Type 1 gives the name "KMR-200" checked below.
    w.Byte(169, 1);
    // 40001 is above 32767, so reading this word as signed would turn it negative.
    w.Word(170, 40001);
    w.Word(172, 2);
    w.Word(174, 3);
    w.Word(176, 4);
    // Power offsets are in 1/256 dB: -384 / 256 = -1.5 and 640 / 256 = 2.5.
    w.Word(178, static_cast<uint16_t>(-384)); // -1.5 dB
    w.Word(180, 640);                         // 2.5 dB
    // RefPoints at 200: -100, -50, 0, 50, 100.
    for (int i = 0; i < 5; ++i)
        w.Word(200 + 2 * i, static_cast<uint16_t>(-100 + 50 * i));
    // BreakpointPower at 220: entry i is -256·(i+1). So entry 0 is -256 and entry 14 is -3840.
    for (int i = 0; i < 15; ++i)
        w.Word(220 + 2 * i, static_cast<uint16_t>(-256 * (i + 1)));
    // Three 5×15 level tables, each row 30 bytes: Sign at 300, Ref at 500, Tias at 700. Every
    // entry encodes its row and column, e.g. Ref[1][3] = 1000 + 100 + 3 = 1103.
    for (int r = 0; r < 5; ++r) {
        for (int i = 0; i < 15; ++i) {
            w.Word(300 + 30 * r + 2 * i, static_cast<uint16_t>(60000 + 100 * r + i));
            w.Word(500 + 30 * r + 2 * i, static_cast<uint16_t>(1000 + 100 * r + i));
            w.Word(700 + 30 * r + 2 * i, static_cast<uint16_t>(2000 + 100 * r + i));
        }
    }
    // Two 1001-word correction tables at 1024 and 6144, both in the low-byte-first region.
    for (int i = 0; i < 1001; ++i) {
        w.Word(1024 + 2 * i, static_cast<uint16_t>(i - 500));
        w.Word(6144 + 2 * i, static_cast<uint16_t>(-i));
    }
    return w;
}

TEST_F(CalibrationTest, GoodTableFillsTheRecordAndTheJobRecord) {
    // Deliver returns 1 once the table has verified and been decoded.
    ASSERT_EQ(Deliver(FullTable()), 1);
    EXPECT_TRUE(g_boxes.empty());

    EXPECT_EQ(std::wstring(doc->TableText1), L"ID-ONE");
    EXPECT_EQ(std::wstring(doc->TableText2), L"two");
    EXPECT_EQ(std::wstring(doc->TableText3), L"0123456789ABCDEFGHIJ");
    EXPECT_EQ(std::wstring(doc->TableText4), L"four");
    EXPECT_EQ(std::wstring(doc->TableText5), L"five");
    EXPECT_EQ(std::wstring(doc->TableText6), L"HALF-A, HALF-B");

    EXPECT_EQ(settings.ModelType.load(), 1);
    EXPECT_EQ(doc->BreakpointCount, 12);
    EXPECT_EQ(doc->PowerRefCount, 1001);
    EXPECT_EQ(settings.DarkOffsetSign.load(), 40001); // unsigned, not -25535
    EXPECT_EQ(settings.DarkOffsetTias45.load(), 2);
    EXPECT_EQ(settings.DarkOffsetTias1.load(), 3);
    EXPECT_EQ(settings.DarkOffsetRef.load(), 4);
    EXPECT_FLOAT_EQ(settings.PowerOffsetA.load(), -1.5f);
    EXPECT_FLOAT_EQ(settings.PowerOffsetB.load(), 2.5f);

    EXPECT_EQ(doc->RefPoints[0], -100);
    EXPECT_EQ(doc->RefPoints[4], 100);
    EXPECT_EQ(doc->BreakpointPower[0], -256);
    EXPECT_EQ(doc->BreakpointPower[14], -3840);
    // 60000 only survives if the level tables are widened as unsigned. The Sign table's values all
    // exceed 32767.
    EXPECT_EQ(doc->LevelTableSign[0][0], 60000); // widened unsigned
    EXPECT_EQ(doc->LevelTableSign[4][14], 60414);
    EXPECT_EQ(doc->LevelTableRef[1][3], 1103);
    EXPECT_EQ(doc->LevelTableTias[2][14], 2214);
    EXPECT_EQ(doc->PowerRefCorrA[0], -500);
    EXPECT_EQ(doc->PowerRefCorrA[1000], 500);
    EXPECT_EQ(doc->PowerRefCorrB[1000], -1000);

    EXPECT_FLOAT_EQ(doc->PowerRefStart, 1510000.0f);
    EXPECT_FLOAT_EQ(doc->PowerRefStop, 1610000.0f);
    EXPECT_EQ(doc->PowerRefAxisValid, 1);
    // The axis is linear over 1001 points, 100 per step: index 500 is 1510000 + 500·100 = 1560000.
    EXPECT_FLOAT_EQ(doc->PowerRefAxis[0], 1510000.0f);
    EXPECT_FLOAT_EQ(doc->PowerRefAxis[500], 1560000.0f);
    EXPECT_FLOAT_EQ(doc->PowerRefAxis[1000], 1610000.0f);

    EXPECT_EQ(doc->ClockKind, 1);
    // Kind-1 dwords are in thousandths: 191234567 / 1000 = 191234.567 and 50123 / 1000 = 50.123.
    EXPECT_DOUBLE_EQ(doc->BaseFrequency, 191234.567);
    EXPECT_DOUBLE_EQ(doc->CalFsr, 50.123);
    EXPECT_EQ(doc->ClockOffset, 77);

    EXPECT_STREQ(doc->ModelName, "KMR-200");

    // The image kept is the module's logical, big-endian table.
    EXPECT_EQ(doc->TableWords[1024 / 2], static_cast<uint16_t>(-500));
    // After a good load, the kept image and the received page store hold the same bytes.
    EXPECT_EQ(std::memcmp(doc->TableImage, doc->PageStore, sizeof doc->TableImage), 0);
}

TEST_F(CalibrationTest, PagesCompleteWhenPageSevenArrivesWhateverTheOrder) {
    // Typical's first argument is the model type, and later tests pass the clock kind as the
    // second.
    CalImageWriter w = CalImageWriter::Typical(1);
    const std::vector<uint8_t> image = w.Transmitted();
    // Pages 0–6 are stored in a scrambled order. Each is accepted with 1, but none completes the
    // table.
    for (int page : {3, 0, 6, 1, 5, 2, 4})
        EXPECT_EQ(DeliverTransmitted(image, {page}), 1) << "page " << page;
    EXPECT_EQ(settings.ModelType.load(), 0) << "nothing is decoded before page 7";
    // Page 7 is the trigger: its arrival verifies and decodes the whole store.
    EXPECT_EQ(DeliverTransmitted(image, {7}), 1);
    EXPECT_STREQ(doc->ModelName, "KMR-200");
}

TEST_F(CalibrationTest, CorruptByteFailsAndKeepsThePreviousCalibration) {
    ASSERT_EQ(Deliver(FullTable()), 1);
    // Snapshot of the good image, to prove the failed load leaves it byte for byte.
    std::vector<uint8_t> tableImageBefore(doc->TableImage, doc->TableImage + kImageSize);

    // A table differing in model, clock kind and one correction word, so any partial decode of it
    // would show.
    CalImageWriter other = CalImageWriter::Typical(3, 2);
    other.Word(1024, 1234);
    std::vector<uint8_t> corrupt = other.Transmitted();
    // Flip one bit in page 1 without updating the checksum.
    corrupt[5000] ^= 0x10;

    // The same corrupt delivery runs twice, with message boxes on and then off. The second run
    // starts from the state the first failure left.
    for (int showMessages : {1, 0}) {
        SCOPED_TRACE(showMessages);
        g_boxes.clear();
        globals.ShowMessages = showMessages;
        EXPECT_EQ(DeliverTransmitted(corrupt), 0);
        if (showMessages != 0) {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_EQ(g_boxes[0].title, "Lumavo Error");
            EXPECT_EQ(g_boxes[0].text, kCrcError);
            EXPECT_EQ(g_boxes[0].icon, 0);
        } else {
            EXPECT_TRUE(g_boxes.empty());
        }
        // The new words are there to see, but nothing was decoded from them.
        EXPECT_EQ(doc->TableWords[1024 / 2], 1234);
        // Every decoded value below is still the FullTable one, so the failed load decoded
        // nothing.
        EXPECT_EQ(settings.ModelType.load(), 1);
        EXPECT_STREQ(doc->ModelName, "KMR-200");
        EXPECT_EQ(doc->ClockKind, 1);
        EXPECT_EQ(doc->PowerRefCorrA[0], -500);
        EXPECT_FLOAT_EQ(doc->PowerRefStart, 1510000.0f);
        EXPECT_EQ(std::memcmp(doc->TableImage, tableImageBefore.data(), kImageSize), 0);
        // A failed table must not lead on to the clock-file chooser.
        EXPECT_TRUE(g_chooserFilters.empty()) << "no clock-file prompt for a table that failed";
    }
}

TEST_F(CalibrationTest, CorruptedCrcBytesFailToo) {
    std::vector<uint8_t> image = CalImageWriter::Typical().Transmitted();
    // The last byte of the transmitted image belongs to the checksum. Damaging it alone must also
    // fail.
    image[32767] ^= 0x01;
    EXPECT_EQ(DeliverTransmitted(image), 0);
}

TEST_F(CalibrationTest, FieldsAreReadInTheByteOrderOfTheirRegion) {
    CalImageWriter w = CalImageWriter::Typical();
    // TransmittedByte sets raw wire bytes. Below offset 400, words arrive high byte first, so 01
    // 02 reads as 0x0102.
    w.TransmittedByte(144, 0x01); // below 400: high byte first
    w.TransmittedByte(145, 0x02);
    // From 400 up, words arrive low byte first, so 34 12 reads as 0x1234.
    w.TransmittedByte(1024, 0x34); // above 400: low byte first
    w.TransmittedByte(1025, 0x12);
    // Clock kind 2 with two table lines, so ClockTable[0] is decoded.
    w.Word(148, 2);
    w.Word(146, 2);
    // Wire bytes 11 22 33 44 decode as 0x22114433. Each 16-bit half is low byte first, and the
    // high half comes first.
    const uint8_t b[4] = {0x11, 0x22, 0x33, 0x44};
    for (int k = 0; k < 4; ++k)
        w.TransmittedByte(4096 + k, b[k]);
    // 0x22115000 is above 0x22114433, so the two lines have a positive spacing.
    w.Dword(4100, 0x22115000); // a larger second line, so the range stays sensible

    const std::vector<uint8_t> image = w.Transmitted();
    // Transmitted keeps the raw bytes at the overridden positions.
    EXPECT_EQ(image[144], 0x01);
    EXPECT_EQ(image[1024], 0x34);
    EXPECT_EQ(image[4096], 0x11);
    ASSERT_EQ(DeliverTransmitted(image), 1);

    EXPECT_EQ(doc->PowerRefCount, 0x0102);
    EXPECT_EQ(doc->PowerRefCorrA[0], 0x1234);
    EXPECT_EQ(doc->ClockTable[0], (0x22 * 256 + 0x11) * 65536 + (0x44 * 256 + 0x33));
}

struct ClampCase {
    const char *name;
    uint16_t powerRefCount;
    uint32_t start;
    uint32_t stop;
    int expectedCount;
    int expectedValid;
};

// The count is clamped to 1001. The axis is only built when start is non-zero, stop exceeds start
// and there are at least two points.
TEST_F(CalibrationTest, PowerReferenceCountIsClampedAndTheAxisNeedsARange) {
    const ClampCase cases[] = {
        {"count above capacity", 1200, 1500000, 1600000, 1001, 1},
        {"equal start and stop", 1001, 1550000, 1550000, 1001, 0},
        {"stop below start", 1001, 1600000, 1500000, 1001, 0},
        {"zero start", 1001, 0, 1600000, 1001, 0},
        {"one point", 1, 1500000, 1600000, 1, 0},
        {"two points", 2, 1500000, 1600000, 2, 1},
    };
    for (const ClampCase &c : cases) {
        SCOPED_TRACE(c.name);
        CalImageWriter w = CalImageWriter::Typical();
        w.Word(144, c.powerRefCount);
        w.Dword(160, c.start);
        w.Dword(164, c.stop);
        // Entry i holds i+1, so the last entry the count admits equals the count itself.
        for (int i = 0; i < 1001; ++i)
            w.Word(1024 + 2 * i, static_cast<uint16_t>(i + 1));
        ASSERT_EQ(Deliver(w), 1);
        EXPECT_EQ(doc->PowerRefCount, c.expectedCount);
        EXPECT_EQ(doc->PowerRefAxisValid, c.expectedValid);
        // Checks the correction table was read up to the clamped count and no further.
        EXPECT_EQ(doc->PowerRefCorrA[c.expectedCount - 1], c.expectedCount);
        if (c.expectedValid != 0) {
            EXPECT_FLOAT_EQ(doc->PowerRefAxis[0], static_cast<float>(c.start));
            EXPECT_FLOAT_EQ(doc->PowerRefAxis[c.expectedCount - 1], static_cast<float>(c.stop));
        }
    }
}

TEST_F(CalibrationTest, ClockCountIsClampedToTheTableCapacity) {
    // Clock kind 2 with 2000 lines, above the 1024-entry table capacity.
    CalImageWriter w = CalImageWriter::Typical(0, 2);
    w.Word(146, 2000);
    for (int i = 0; i < 2000; ++i)
        w.Dword(4096 + 4 * i, 190000000u + 50000u * static_cast<uint32_t>(i));
    ASSERT_EQ(Deliver(w), 1);
    EXPECT_EQ(doc->ClockCount, 1024);
    EXPECT_EQ(doc->ClockTable[1023], 190000000 + 50000 * 1023);
    EXPECT_DOUBLE_EQ(doc->CalFsr, 50.0);
    // FclkStop comes from the first line and FclkStart from the last kept line, index 1023. The
    // higher frequency gives the smaller value.
    EXPECT_FLOAT_EQ(doc->FclkStop, 299792433152.0f / 190000000.0f);
    EXPECT_FLOAT_EQ(doc->FclkStart, 299792433152.0f / (190000000.0f + 50000.0f * 1023));
}

TEST_F(CalibrationTest, ClockKindsSelectTheirParameters) {
    // Kind 0: a zero anchor word stays 0, a non-zero one is offset by 180000 GHz.
    CalImageWriter k0 = CalImageWriter::Typical(0, 0);
    // 15000 plus 180000 gives CorrFreq1 = 195000.
    k0.Word(150, 15000);
    k0.Word(152, 0);
    k0.Word(154, 120);
    k0.Word(156, 340);
    k0.Word(158, 9);
    ASSERT_EQ(Deliver(k0), 1);
    EXPECT_EQ(doc->CorrFreq1, 195000);
    EXPECT_EQ(doc->CorrFreq2, 0);
    EXPECT_EQ(doc->CorrShift1, 120);
    EXPECT_EQ(doc->CorrShift2, 340);
    EXPECT_EQ(doc->ClockOffset, 9);

    // Kind 2: spacing is the mean step; the range comes from the first and last lines.
    CalImageWriter k2 = CalImageWriter::Typical(0, 2);
    // Three lines with steps of 50000 and 100000 MHz: mean (191150000 − 191000000) / 2 = 75000
    // MHz, i.e. 75 GHz.
    k2.Word(146, 3);
    k2.Dword(4096, 191000000);
    k2.Dword(4100, 191050000);
    k2.Dword(4104, 191150000);
    k2.Word(158, 5);
    ASSERT_EQ(Deliver(k2), 1);
    EXPECT_EQ(doc->ClockKind, 2);
    EXPECT_EQ(doc->ClockCount, 3);
    EXPECT_DOUBLE_EQ(doc->CalFsr, 75.0);
    EXPECT_EQ(doc->ClockOffset, 5);
    // ≈ 299792.458 / 191000 for the first line, and ≈ 299792.458 / 191150 for the last, below.
    EXPECT_NEAR(doc->FclkStop, 1569.594, 0.001);
    EXPECT_NEAR(doc->FclkStart, 1568.362, 0.001);

    // Kind 2 with a single line: no spacing to average, the previous one stays.
    CalImageWriter single = CalImageWriter::Typical(0, 2);
    single.Word(146, 1);
    single.Dword(4096, 192000000);
    single.Word(158, 6);
    ASSERT_EQ(Deliver(single), 1);
    // CalFsr keeps the 75 GHz decoded by the previous delivery, because one line has no spacing.
    EXPECT_DOUBLE_EQ(doc->CalFsr, 75.0);
    EXPECT_NEAR(doc->FclkStop, 1561.419, 0.001);

    // An unknown kind decodes none of the clock words.
    CalImageWriter k9 = CalImageWriter::Typical(0, 9);
    // Ignored: ClockOffset keeps the 6 set by the single-line table above.
    k9.Word(158, 44);
    ASSERT_EQ(Deliver(k9), 1);
    EXPECT_EQ(doc->ClockKind, 9);
    EXPECT_EQ(doc->ClockOffset, 6);
}

struct ModelCase {
    int type;
    const char *name;
    int32_t limits[3];
};

TEST_F(CalibrationTest, ModelTypeNamesTheModuleAndGivesItsOwnLimits) {
    const ModelCase cases[] = {
        {0, "KMR-100", {15800, 15800, 15800}},   {1, "KMR-200", {47800, 48000, 48000}},
        {2, "KMR-100DC", {15800, 15800, 15800}}, {3, "KMR-100M", {15800, 15800, 15800}},
        {4, "KMR-200EF", {47800, 48000, 48000}}, {5, "KMR-200DC", {47800, 48000, 48000}},
        {7, "", {15800, 15800, 15800}},
    };
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.type);
        // Fill the name with 'x' so the test sees that decoding zero-pads the whole 20-byte field.
        std::memset(doc->ModelName, 'x', sizeof doc->ModelName);
        // With a clock file already loaded, no file prompt interferes with the message-box check
        // below.
        job.FclkLoaded = 1; // no file prompt here
        ASSERT_EQ(Deliver(CalImageWriter::Typical(c.type)), 1);
        EXPECT_EQ(settings.ModelType.load(), c.type);
        EXPECT_EQ(std::string(doc->ModelName, strnlen(doc->ModelName, 20)), c.name);
        EXPECT_TRUE(std::all_of(doc->ModelName + std::strlen(c.name), doc->ModelName + 20,
                                [](char ch) { return ch == 0; }));
        // The saturation limits come from the profile of the decoded model type. Types 1, 4 and 5
        // share the larger limits.
        const lumavo::ModelProfile &profile = lumavo::ProfileOf(settings.ModelType);
        EXPECT_EQ(profile.saturationCh1, c.limits[0]);
        EXPECT_EQ(profile.saturationCh2, c.limits[1]);
        EXPECT_EQ(profile.saturationCh3, c.limits[2]);
    }
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(CalibrationTest, UnknownModelDoesNotAskForAClockFile) {
    ASSERT_EQ(Deliver(CalImageWriter::Typical(7)), 1);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(g_chooserFilters.empty());
}

TEST_F(CalibrationTest, BreakpointCountBeyondTheArraysIsCapped) {
    CalImageWriter w = CalImageWriter::Typical();
    // 200 exceeds the 15-entry breakpoint arrays, so it is capped to 15.
    w.Byte(143, 200);
    ASSERT_EQ(Deliver(w), 1);
    EXPECT_EQ(doc->BreakpointCount, 15);
}

TEST_F(CalibrationTest, MessagesThatAreNotAPageOfTheStoreAreRefused) {
    const std::vector<uint8_t> image = CalImageWriter::Typical().Transmitted();
    // With pages 0–6 stored, the store lacks only page 7, so nothing is decoded yet.
    ASSERT_EQ(DeliverTransmitted(image, {0, 1, 2, 3, 4, 5, 6}), 1);
    const std::vector<uint8_t> before(doc->PageStore, doc->PageStore + kImageSize);

    for (int page : {8, 255, 0xFFFF}) {
        SCOPED_TRACE(page);
        auto message = CalImageWriter::CtabReply(image, 0);
        // Bytes 11–12 carry the page number, high byte first. Numbers 8 and above name no page of
        // the store.
        message[11] = static_cast<uint8_t>(page >> 8);
        message[12] = static_cast<uint8_t>(page);
        EXPECT_EQ(doc->StoreCalibrationPage(message.data(), static_cast<int>(message.size())), 0);
    }
    // A reply cut short holds no whole page.
    auto shortMessage = CalImageWriter::CtabReply(image, 2);
    // Fill the payload so that any partial write into the store would show.
    std::fill(shortMessage.begin() + 13, shortMessage.end(), 0xEE);
    // The page payload starts at byte 13 and needs 4096 bytes. One byte short is refused.
    EXPECT_EQ(doc->StoreCalibrationPage(shortMessage.data(), 13 + 4095), 0);
    // Five bytes do not even reach the page-number field.
    EXPECT_EQ(doc->StoreCalibrationPage(shortMessage.data(), 5), 0);

    // None of the refused messages touched the store.
    EXPECT_EQ(std::memcmp(doc->PageStore, before.data(), kImageSize), 0);
    // Page 7 still completes the table, so the refusals left pages 0–6 intact.
    EXPECT_EQ(DeliverTransmitted(image, {7}), 1) << "the store is still whole";
}

} // namespace
} // namespace caltest
