// The calibration image the simulator serves, read back the way a module's reader is told
// to read it: from the transmitted bytes, swapping pairs from offset 400, checking the CRC
// and taking each field from its offset. Every model type with every clock kind.
#include "calibration/calibration_content.h"
#include "calibration/calibration_image.h"
#include "calibration/fclk_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The simulator serves the physics' calibration when it is built in; pack that one too.
#if __has_include("physics/physical_calibration.h")
#include "physics/physical_calibration.h"
#define SIM_TEST_PHYSICS 1
#endif

using namespace kmrsim;

namespace {

// Reads the transmitted image: fields below 400 big-endian as sent, fields from 400 on
// little-endian as sent (the reader swaps them back).
struct TransmittedReader {
    // Holds a reference, so the image must outlive the reader.
    const CalImage &t;
    // From 400 on, a transmitted pair has its low byte first, so bytes 0x34 0x12 at 400 give
    // 0x1234. Below 400 the first byte is the high one.
    uint16_t word(size_t at) const {
        if (at >= 400)
            return static_cast<uint16_t>(t[at + 1] << 8 | t[at]);
        return static_cast<uint16_t>(t[at] << 8 | t[at + 1]);
    }
    int16_t signedWord(size_t at) const { return static_cast<int16_t>(word(at)); }
    // The word at at is the high half and the word at at+2 the low half, and each word uses the
    // byte order of its own offset.
    uint32_t longWord(size_t at) const { return uint32_t{word(at)} << 16 | word(at + 2); }
    // Stops at the first zero byte or after size bytes, so a field that fills its whole width is
    // still read.
    std::string text(size_t at, size_t size) const {
        std::string s;
        for (size_t i = 0; i < size && t[at + i] != 0; ++i)
            s += static_cast<char>(t[at + i]);
        return s;
    }
};

// The CRC covers the image with its pairs from 400 swapped back, over the first 32766 bytes, which
// leaves out the two CRC bytes at the end.
uint16_t crcOfTransmitted(const CalImage &t) {
    CalImage swapped = t;
    for (size_t i = 400; i < kCalImageSize; i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return crc16Modbus(swapped.data(), 32766);
}

// One parameter set: model 0 to 5, clock kind 0 to 2, and whether the physics content is used.
struct Case {
    int model;
    int kind;
    bool physics;
};

CalibrationContent contentFor(const Case &k) {
#ifdef SIM_TEST_PHYSICS
    if (k.physics)
        return physicalCalibrationContent(k.model, k.kind);
#endif
    return defaultCalibrationContent(k.model, k.kind);
}

std::vector<Case> allCases() {
    std::vector<Case> out;
    // Physics cases are generated only when the physics header is found, giving 36 cases instead
    // of 18.
    for (bool physics : {false, true}) {
#ifndef SIM_TEST_PHYSICS
        if (physics)
            continue;
#endif
        for (int model = 0; model < 6; ++model)
            for (int kind = 0; kind < 3; ++kind)
                out.push_back({model, kind, physics});
    }
    return out;
}

class CalibrationImageRoundTrip : public ::testing::TestWithParam<Case> {};

} // namespace

TEST(SimCalibration, Crc16ModbusCheckValue) {
    const char *check = "123456789";
    // The well-known CRC-16/MODBUS check value for "123456789".
    EXPECT_EQ(crc16Modbus(reinterpret_cast<const uint8_t *>(check), 9), 0x4B37);
}

TEST(SimCalibration, SwapTouchesOnlyPairsFrom400) {
    CalImage img{};
    // Neighbouring bytes differ by 7 mod 256, so swapping any pair is visible.
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<uint8_t>(i * 7 + 3);
    CalImage s = swapPairsFrom400(img);
    // Bytes 398 and 399 stay put, while the first pair from 400 and the last pair, 32766 and
    // 32767, are swapped.
    EXPECT_EQ(s[398], img[398]);
    EXPECT_EQ(s[399], img[399]);
    EXPECT_EQ(s[400], img[401]);
    EXPECT_EQ(s[401], img[400]);
    EXPECT_EQ(s[32766], img[32767]);
    EXPECT_EQ(s[32767], img[32766]);
    // Swapping twice restores the original image.
    EXPECT_EQ(swapPairsFrom400(s), img);
}

TEST_P(CalibrationImageRoundTrip, ReaderGetsTheContentBack) {
    const auto [model, kind, physics] = GetParam();
    const CalibrationContent c = contentFor(GetParam());
    const CalImage t = buildTransmittedImage(c);
    TransmittedReader r{t};

    // CRC: the transmitted byte 32767 is the high byte.
    EXPECT_EQ(crcOfTransmitted(t), t[32767] << 8 | t[32766]);

    // Single-byte fields are read straight from their offsets, and the word fields up to 180 are
    // big-endian because they lie below 400.
    EXPECT_EQ(t[169], model);
    EXPECT_EQ(r.word(148), kind);
    EXPECT_EQ(t[143], c.breakpointCount);
    EXPECT_EQ(r.text(10, 10), c.text1);
    EXPECT_EQ(r.text(80, 12), c.text2);
    EXPECT_EQ(r.text(120, 8) + ", " + r.text(130, 10), c.text6a + ", " + c.text6b);
    EXPECT_EQ(r.word(170), c.darkOffsetSign);
    EXPECT_EQ(r.word(172), c.darkOffsetTias45);
    EXPECT_EQ(r.word(174), c.darkOffsetTias1);
    EXPECT_EQ(r.word(176), c.darkOffsetRef);
    EXPECT_EQ(r.signedWord(178), c.powerOffsetA);
    EXPECT_EQ(r.signedWord(180), c.powerOffsetB);
    // Five reference points start at 200, then 15 breakpoint powers start at 220.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.signedWord(200 + 2 * i), c.refPoints[i]);
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(r.signedWord(220 + 2 * k), c.breakpointPower[k]);
        for (int row = 0; row < 5; ++row) {
            // Each level table has five rows of 15 words, 30 bytes per row. The sign table's row 3
            // starts at 390 and crosses 400, so word picks the byte order for each offset.
            EXPECT_EQ(r.word(300 + 30 * row + 2 * k), c.levelSign[row][k]);
            EXPECT_EQ(r.word(500 + 30 * row + 2 * k), c.levelRef[row][k]);
            EXPECT_EQ(r.word(700 + 30 * row + 2 * k), c.levelTias[row][k]);
        }
    }

    const uint16_t refCount = r.word(144);
    // A non-negative powerRefCountWord is what the count word must hold. Otherwise the count is
    // the size of powerRefCorrA.
    ASSERT_EQ(refCount,
              c.powerRefCountWord >= 0 ? size_t(c.powerRefCountWord) : c.powerRefCorrA.size());
    ASSERT_GE(refCount, 2);
    EXPECT_EQ(r.longWord(160), c.powerRefStartPm);
    EXPECT_EQ(r.longWord(164), c.powerRefStopPm);
    // The A and B correction tables start at 1024 and 6144, with one signed word per reference
    // entry.
    for (size_t i = 0; i < refCount; ++i) {
        EXPECT_EQ(r.signedWord(1024 + 2 * i), c.powerRefCorrA[i]) << i;
        EXPECT_EQ(r.signedWord(6144 + 2 * i), c.powerRefCorrB[i]) << i;
    }

    EXPECT_EQ(r.word(158), c.clockOffsetMHz);
    const uint16_t clockCount = r.word(146);
    // The words after the clock offset depend on the kind: kind 0 has two words and two shifts,
    // kind 1 has two long words, and kind 2 has a count and a table.
    if (kind == 0) {
        EXPECT_EQ(r.word(150), c.corrFreq1Word);
        EXPECT_EQ(r.word(152), c.corrFreq2Word);
        EXPECT_EQ(r.word(154), c.corrShift1MHz);
        EXPECT_EQ(r.word(156), c.corrShift2MHz);
    } else if (kind == 1) {
        EXPECT_EQ(r.longWord(150), c.baseFrequencyMHz);
        EXPECT_EQ(r.longWord(154), c.fsrMHz);
    } else {
        ASSERT_EQ(clockCount,
                  c.clockCountWord >= 0 ? size_t(c.clockCountWord) : c.clockTableMHz.size());
        // The table has more than 100 entries and at most kMaxImageClockLines, at 4 bytes each
        // from 4096.
        ASSERT_GT(clockCount, 100);
        ASSERT_LE(clockCount, kMaxImageClockLines);
        for (size_t i = 0; i < clockCount; ++i) {
            // b0 b1 b2 b3 as sent is (b1*256 + b0) * 65536 + (b3*256 + b2).
            const uint8_t *b = &t[4096 + 4 * i];
            EXPECT_EQ(uint32_t(b[1] * 256 + b[0]) * 65536u + uint32_t(b[3] * 256 + b[2]),
                      c.clockTableMHz[i]);
        }
        // The table covers the band the default sweeps use.
        if (!physics) {
            // kLightNmMHz over a frequency gives nm, so the last (highest) line must fall below
            // the band start and the first above the band stop.
            EXPECT_LT(kLightNmMHz / c.clockTableMHz.back(), kCalBandStartNm);
            EXPECT_GT(kLightNmMHz / c.clockTableMHz.front(), kCalBandStopNm);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModelsAndClocks, CalibrationImageRoundTrip,
                         ::testing::ValuesIn(allCases()), [](const auto &info) {
                             // Gives test names such as physics_model3_kind2.
                             return std::string(info.param.physics ? "physics" : "default") +
                                    "_model" + std::to_string(info.param.model) + "_kind" +
                                    std::to_string(info.param.kind);
                         });

TEST(SimCalibration, OneChangedByteBreaksTheCrc) {
    const CalImage t = buildTransmittedImage(defaultCalibrationContent(1, 1));
    // Offsets on both sides of 400 and near the end are each flipped in turn.
    for (size_t at : {size_t{0}, size_t{169}, size_t{400}, size_t{5000}, size_t{32765}}) {
        CalImage bad = t;
        bad[at] ^= 0xFF;
        EXPECT_NE(crcOfTransmitted(bad), bad[32767] << 8 | bad[32766]) << at;
    }
}

// The fringes the physics must draw sit where a reader of the table will put them.
TEST(SimCalibration, ClockFringesFollowTheTable) {
    // lo is the frequency for 1630 nm and hi the one for 1500 nm, so lo < hi.
    const double lo = kLightNmMHz / 1630.0, hi = kLightNmMHz / 1500.0;
    for (int kind = 0; kind < 3; ++kind) {
        const CalibrationContent c = defaultCalibrationContent(0, kind);
        const std::vector<double> f = clockFringesMHz(c, lo, hi);
        ASSERT_GT(f.size(), 300u) << kind;
        double minStep = 1e18, maxStep = 0;
        for (size_t i = 1; i < f.size(); ++i) {
            minStep = std::min(minStep, f[i] - f[i - 1]);
            maxStep = std::max(maxStep, f[i] - f[i - 1]);
        }
        // Every step between neighbouring fringes must equal the kind's spacing to within 1 MHz,
        // so both the smallest and the largest step are checked.
        const double fsr = kind == 0 ? 50000.0 : kind == 1 ? c.fsrMHz : 49500.0;
        EXPECT_NEAR(minStep, fsr, 1.0) << kind;
        EXPECT_NEAR(maxStep, fsr, 1.0) << kind;
        if (kind == 1) { // on the comb: base + m * fsr - offset
            // A remainder near zero means f[0] plus the offset lies a whole number of fsrMHz steps
            // from baseFrequencyMHz.
            EXPECT_NEAR(std::remainder(f[0] + c.clockOffsetMHz - c.baseFrequencyMHz, c.fsrMHz), 0.0,
                        1e-6);
        }
        if (kind == 2) {
            // For the table kind, the first fringe plus the offset must be one of the table's
            // lines.
            EXPECT_NE(std::find(c.clockTableMHz.begin(), c.clockTableMHz.end(),
                                static_cast<uint32_t>(f[0] + c.clockOffsetMHz)),
                      c.clockTableMHz.end());
        }
    }
    // Kind 0 with its correction: 190000 GHz line moves by the interpolated shift.
    const CalibrationContent c0 = defaultCalibrationContent(0, 0);
    // The narrow window must hold exactly one fringe, whose position is then checked.
    const std::vector<double> f = clockFringesMHz(c0, 189999000.0, 190001000.0);
    ASSERT_EQ(f.size(), 1u);
    const double a1 = 185000.030, a2 = 198000.080;
    // Linear interpolation between the two correction points 13000 GHz apart, taken at 189999.850
    // GHz and multiplied by 1000 to give MHz.
    const double expected = ((a2 - a1) * (189999.850 - 185000.0) / 13000.0 + a1) * 1000.0;
    EXPECT_NEAR(f[0], expected, 1e-3);
}

TEST(SimCalibration, FclkFileHasTheReadersLayout) {
    for (int kind = 0; kind < 3; ++kind) {
        const CalibrationContent c = defaultCalibrationContent(2, kind);
        const std::vector<uint32_t> lines = fclkLinesFor(c);
        const std::vector<uint8_t> file = encodeFclk(lines);
        // Reads a little-endian 32-bit value from the file bytes.
        auto le32 = [&](size_t at) {
            return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                   uint32_t(file[at + 3]) << 24;
        };
        // The first word is the line count n: a 40-byte header is followed by n frequencies and
        // then n float wavelengths, which gives the size check below.
        const uint32_t n = le32(0);
        ASSERT_GT(n, 100u);
        ASSERT_LE(n, 1024u);
        ASSERT_EQ(file.size(), 40 + 8 * n);
        EXPECT_EQ(le32(4), 2u);
        EXPECT_EQ(le32(8), 0u);
        EXPECT_EQ(le32(12), 1u);
        EXPECT_EQ(le32(16), 9u);
        float prevNm = 1e9f;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t f = le32(40 + 4 * i);
            if (i > 0) {
                // Frequencies rise strictly, and the wavelengths after them must fall.
                EXPECT_GT(f, le32(40 + 4 * (i - 1)));
            }
            float nm;
            uint32_t bits = le32(40 + 4 * n + 4 * i);
            // memcpy reinterprets the stored bits as a float.
            std::memcpy(&nm, &bits, 4);
            EXPECT_LT(nm, prevNm);
            EXPECT_NEAR(nm, kLightNmMHz / f, 1e-3);
            prevNm = nm;
        }
        // The file's clock range covers the default band.
        float first, last;
        uint32_t bits = le32(40 + 4 * n);
        std::memcpy(&first, &bits, 4);
        bits = le32(40 + 8 * n - 4);
        std::memcpy(&last, &bits, 4);
        EXPECT_GT(first, kCalBandStopNm);
        EXPECT_LT(last, kCalBandStartNm);
        if (kind == 2) {
            // For the table kind, the file lines are the table itself.
            EXPECT_EQ(lines, c.clockTableMHz);
        }
    }
}

// Log-linear detectors: every level on the line through its breakpoints, levels falling.
TEST(SimCalibration, DefaultLevelTablesAreMonotonic) {
    for (int model = 0; model < 6; ++model) {
        const CalibrationContent c = defaultCalibrationContent(model, 0);
        // Only the first two rows of each table and only breakpoints below breakpointCount are
        // checked.
        for (const LevelTable *t : {&c.levelSign, &c.levelRef, &c.levelTias})
            for (int row = 0; row < 2; ++row)
                for (int k = 1; k < c.breakpointCount; ++k)
                    EXPECT_LE((*t)[row][k], (*t)[row][k - 1]) << model << " " << row << " " << k;
        // operatingReading must lie strictly between the first two reference points.
        EXPECT_LT(c.refPoints[0], c.operatingReading);
        EXPECT_GT(c.refPoints[1], c.operatingReading);
    }
}
