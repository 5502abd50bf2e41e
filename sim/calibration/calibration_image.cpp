/*
 * Lays a CalibrationContent out as the module's calibration image. ImageWriter stores big-endian
 * words, long words and zero-padded text at fixed offsets. buildLogicalImage fills every field and
 * stamps the CRC last, and swapPairsFrom400 turns the result into its transmitted form.
 */
#include "calibration/calibration_image.h"

#include <algorithm>
#include <string>

namespace kmrsim {

namespace {

class ImageWriter {
public:
    explicit ImageWriter(CalImage &img) : img_(img) {}

    void byte(size_t at, uint8_t v) { img_[at] = v; }
    // High byte first: 0x1234 at offset 144 puts 0x12 at 144 and 0x34 at 145.
    void word(size_t at, uint16_t v) {
        img_[at] = static_cast<uint8_t>(v >> 8);
        img_[at + 1] = static_cast<uint8_t>(v & 0xFF);
    }
    void longWord(size_t at, uint32_t v) {
        word(at, static_cast<uint16_t>(v >> 16));
        word(at + 2, static_cast<uint16_t>(v & 0xFFFF));
    }
    // Zero-fills the whole field, then copies at most size bytes, so short text is padded and long
    // text is cut with no terminator.
    void text(size_t at, size_t size, const std::string &s) {
        std::fill_n(img_.begin() + static_cast<long>(at), size, 0);
        std::copy_n(s.begin(), std::min(size, s.size()), img_.begin() + static_cast<long>(at));
    }

private:
    CalImage &img_;
};

} // namespace

// Reflected form: each bit shifts right and XORs 0xA001 when the bit shifted out was set; with n
// of zero it returns 0xFFFF.
uint16_t crc16Modbus(const uint8_t *data, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

CalImage buildLogicalImage(const CalibrationContent &c) {
    CalImage img{};
    ImageWriter w(img);

    w.text(10, 10, c.text1);
    w.text(20, 20, c.text3);
    w.text(40, 20, c.text4);
    w.text(60, 20, c.text5);
    w.text(80, 12, c.text2);
    w.text(120, 8, c.text6a);
    w.text(130, 10, c.text6b);

    // Both correction curves share one count: the longer of A and B, capped at kMaxPowerRefPoints.
    // The shorter curve is written only as far as it goes.
    const size_t corrPoints = std::min<size_t>(
        std::max(c.powerRefCorrA.size(), c.powerRefCorrB.size()), kMaxPowerRefPoints);
    const size_t clockLines = std::min<size_t>(c.clockTableMHz.size(), 1024);
    // A non-negative count word wins. Otherwise a table clock (kind 2) reports its line count, so
    // word -1 with 700 lines gives 700, and other kinds give 0.
    const int clockCount = c.clockCountWord >= 0 ? c.clockCountWord
                           : c.clockKind == 2    ? static_cast<int>(clockLines)
                                                 : 0;
    const int refCount =
        c.powerRefCountWord >= 0 ? c.powerRefCountWord : static_cast<int>(corrPoints);

    w.byte(143, static_cast<uint8_t>(c.breakpointCount));
    w.word(144, static_cast<uint16_t>(refCount));
    w.word(146, static_cast<uint16_t>(clockCount));
    w.word(148, static_cast<uint16_t>(c.clockKind));
    // Bytes 150..157 hold four words for kind 0 or two long words for kind 1; other kinds leave
    // them zero.
    switch (c.clockKind) {
    case 0:
        w.word(150, c.corrFreq1Word);
        w.word(152, c.corrFreq2Word);
        w.word(154, c.corrShift1MHz);
        w.word(156, c.corrShift2MHz);
        break;
    case 1:
        w.longWord(150, c.baseFrequencyMHz);
        w.longWord(154, c.fsrMHz);
        break;
    default:
        break;
    }
    w.word(158, c.clockOffsetMHz);
    w.longWord(160, c.powerRefStartPm);
    w.longWord(164, c.powerRefStopPm);
    w.byte(169, static_cast<uint8_t>(c.modelType));
    w.word(170, c.darkOffsetSign);
    w.word(172, c.darkOffsetTias45);
    w.word(174, c.darkOffsetTias1);
    w.word(176, c.darkOffsetRef);
    w.word(178, static_cast<uint16_t>(c.powerOffsetA));
    w.word(180, static_cast<uint16_t>(c.powerOffsetB));
    for (int i = 0; i < 5; ++i)
        w.word(200 + 2 * i, static_cast<uint16_t>(c.refPoints[i]));
    for (int k = 0; k < kBreakpointSlots; ++k)
        w.word(220 + 2 * k, static_cast<uint16_t>(c.breakpointPower[k]));
    // Rows are 30 bytes apart and slots a word each, so levelRef row 2, slot 3 lands at 500 + 60 +
    // 6 = 566.
    auto levels = [&](size_t base, const LevelTable &t) {
        for (int r = 0; r < kLevelRows; ++r)
            for (int k = 0; k < kBreakpointSlots; ++k)
                w.word(base + 30 * r + 2 * k, t[r][k]);
    };
    levels(300, c.levelSign);
    levels(500, c.levelRef);
    levels(700, c.levelTias);
    for (size_t i = 0; i < std::min(corrPoints, c.powerRefCorrA.size()); ++i)
        w.word(1024 + 2 * i, static_cast<uint16_t>(c.powerRefCorrA[i]));
    // The clock table runs into the second curve past 512 lines; the curve is written last,
    // as both are read from their own offsets.
    for (size_t i = 0; i < clockLines; ++i)
        w.longWord(4096 + 4 * i, c.clockTableMHz[i]);
    for (size_t i = 0; i < std::min(corrPoints, c.powerRefCorrB.size()); ++i)
        w.word(6144 + 2 * i, static_cast<uint16_t>(c.powerRefCorrB[i]));

    // Must follow every field write, as it covers each byte before its own offset.
    w.word(kCalCrcOffset, crc16Modbus(img.data(), kCalCrcOffset));
    return img;
}

CalImage swapPairsFrom400(const CalImage &image) {
    CalImage out = image;
    for (size_t i = kCalSwapFrom; i + 1 < kCalImageSize; i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

} // namespace kmrsim
