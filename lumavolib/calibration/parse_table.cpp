// Decoding a verified calibration table into the record and the slot's job record.
#include "base/model_profile.h"
#include "base/scan_settings.h"
#include "calibration/line_spacing.h"
#include "calibration/ruvize_doc.h"

#include <algorithm>
#include <cstring>

namespace lumavo {

namespace {

// Offsets into the (swapped, hence big-endian) image.
constexpr int kBreakpointCountAt = 143;
// Even offsets are read as words through TableWords at offset/2. kModelTypeAt and the breakpoint
// count are odd and read as single bytes of TableImage.
constexpr int kPowerRefCountAt = 144;
constexpr int kClockCountAt = 146;
constexpr int kClockKindAt = 148;
constexpr int kClockWordsAt = 150;
constexpr int kPowerRefStartAt = 160;
constexpr int kPowerRefStopAt = 164;
constexpr int kModelTypeAt = 169;
constexpr int kDarkOffsetsAt = 170;
constexpr int kPowerOffsetAAt = 178;
constexpr int kPowerOffsetBAt = 180;
constexpr int kRefPointsAt = 200;
constexpr int kBreakpointPowerAt = 220;
constexpr int kLevelTableSignAt = 300;
constexpr int kLevelTableRefAt = 500;
constexpr int kLevelTableTiasAt = 700;
// A row is 30 bytes, exactly 15 words, so row r starts r*30 bytes past its table's base. For
// example, sign row 2, entry 3 is the word at 300+60+6 = 366.
constexpr int kLevelRowBytes = 30;
// Up to 1001 correction words from 1024 end at byte 3026, below the clock table at 4096.
constexpr int kPowerRefCorrAAt = 1024;
constexpr int kClockTableAt = 4096;
constexpr int kPowerRefCorrBAt = 6144;
// Kind-0 anchors are stored as offsets from this base, and a stored 0 means no anchor. For
// example, 1000 becomes 181000 GHz.
constexpr int kCorrFreqBase = 180000; // GHz

// Text fields: 8-bit characters up to the first zero or the field's end.
void ReadText(const uint8_t *image, int offset, int size, wchar_t *out, int outSize) {
    // Stops at a zero byte, at the field's end or one short of the output's capacity, so the
    // output is always terminated.
    int n = 0;
    while (n < size && n < outSize - 1 && image[offset + n] != 0) {
        out[n] = static_cast<wchar_t>(image[offset + n]);
        ++n;
    }
    out[n] = L'\0';
}

// Expects a terminated output and cuts the tail short to keep room for the terminator.
void AppendText(wchar_t *out, int outSize, const wchar_t *tail) {
    int n = static_cast<int>(std::wcslen(out));
    while (*tail != L'\0' && n < outSize - 1)
        out[n++] = *tail++;
    out[n] = L'\0';
}

} // namespace

void RUVizeDoc::ParseCalibrationTable() {
    // word reads the big-endian word at an even byte offset, and dword joins two of them with the
    // high word first.
    const auto word = [this](int offset) -> uint16_t { return TableWords[offset / 2]; };
    const auto signedWord = [&word](int offset) { return static_cast<int16_t>(word(offset)); };
    const auto dword = [&word](int offset) -> uint32_t {
        return static_cast<uint32_t>(word(offset)) << 16 | word(offset + 2);
    };

    ReadText(TableImage, 10, 10, TableText1, kTableTextSize);
    ReadText(TableImage, 80, 12, TableText2, kTableTextSize);
    ReadText(TableImage, 20, 20, TableText3, kTableTextSize);
    ReadText(TableImage, 40, 20, TableText4, kTableTextSize);
    ReadText(TableImage, 60, 20, TableText5, kTableTextSize);
    // TableText6 joins the 8-byte field at 120 and the 10-byte field at 130 with ", ", at most 20
    // characters, which fits in 32.
    wchar_t secondHalf[kTableTextSize];
    ReadText(TableImage, 120, 8, TableText6, kTableTextSize);
    ReadText(TableImage, 130, 10, secondHalf, kTableTextSize);
    AppendText(TableText6, kTableTextSize, L", ");
    AppendText(TableText6, kTableTextSize, secondHalf);

    // Written to the job record so that ModelType() and the profile lookup at the end see it.
    settings_->ModelType = TableImage[kModelTypeAt];
    // The breakpoint arrays hold 15; a larger count would send the level conversion
    // past them.
    BreakpointCount = std::min<int>(TableImage[kBreakpointCountAt], kMaxBreakpoints);

    // Stored counts are clamped to the array capacities. For example, 2000 power-ref points become
    // 1001.
    PowerRefCount = std::min<int>(word(kPowerRefCountAt), kMaxPowerRefPoints);
    ClockCount = std::min<int>(word(kClockCountAt), kMaxClockLines);

    settings_->DarkOffsetSign = word(kDarkOffsetsAt);
    settings_->DarkOffsetTias45 = word(kDarkOffsetsAt + 2);
    settings_->DarkOffsetTias1 = word(kDarkOffsetsAt + 4);
    settings_->DarkOffsetRef = word(kDarkOffsetsAt + 6);
    // The signed words are in 1/256 dB, so -512 gives -2.0 dB.
    settings_->PowerOffsetA = static_cast<float>(signedWord(kPowerOffsetAAt) * 0.00390625);
    settings_->PowerOffsetB = static_cast<float>(signedWord(kPowerOffsetBAt) * 0.00390625);

    for (int i = 0; i < 5; ++i)
        RefPoints[i] = signedWord(kRefPointsAt + 2 * i);
    // All 15 breakpoint powers are read whatever BreakpointCount says.
    for (int i = 0; i < kMaxBreakpoints; ++i)
        BreakpointPower[i] = signedWord(kBreakpointPowerAt + 2 * i);
    // Only the first PowerRefCount entries are overwritten, and later ones keep earlier values.
    for (int i = 0; i < PowerRefCount; ++i) {
        PowerRefCorrA[i] = signedWord(kPowerRefCorrAAt + 2 * i);
        PowerRefCorrB[i] = signedWord(kPowerRefCorrBAt + 2 * i);
    }
    for (int r = 0; r < kLevelRows; ++r) {
        for (int i = 0; i < kMaxBreakpoints; ++i) {
            const int at = r * kLevelRowBytes + 2 * i;
            LevelTableSign[r][i] = word(kLevelTableSignAt + at);
            LevelTableRef[r][i] = word(kLevelTableRefAt + at);
            LevelTableTias[r][i] = word(kLevelTableTiasAt + at);
        }
    }

    // These are unsigned pm values. The float holds them exactly only up to 2^24, and 1,500,000 pm
    // is well inside that.
    PowerRefStart = static_cast<float>(dword(kPowerRefStartAt));
    PowerRefStop = static_cast<float>(dword(kPowerRefStopAt));

    // A kind other than 0, 1 or 2 leaves every clock field as it was.
    ClockKind = word(kClockKindAt);
    const auto clockWord = [&word](int n) -> int { return word(kClockWordsAt + 2 * n); };
    switch (ClockKind) {
    case 0:
        CorrFreq1 = clockWord(0) > 0 ? clockWord(0) + kCorrFreqBase : 0;
        CorrFreq2 = clockWord(1) > 0 ? clockWord(1) + kCorrFreqBase : 0;
        CorrShift1 = clockWord(2);
        CorrShift2 = clockWord(3);
        ClockOffset = clockWord(4);
        break;
    case 1:
        // The dwords are in MHz. For example, 193,100,000 becomes a base of 193100.0 GHz.
        BaseFrequency = dword(kClockWordsAt) / 1000.0;
        CalFsr = dword(kClockWordsAt + 4) / 1000.0;
        ClockOffset = clockWord(4);
        break;
    case 2:
        ClockOffset = clockWord(4);
        for (int i = 0; i < ClockCount; ++i)
            ClockTable[i] = static_cast<int32_t>(dword(kClockTableAt + 4 * i));
        // One line or none gives no spacing and no range: keep the previous values
        // rather than divide by zero.
        MeanLineSpacingGhz(ClockTable, ClockCount, CalFsr);
        // The first (lowest) frequency gives the longest wavelength, hence FclkStop. For example,
        // 193,414,000 MHz gives about 1550 nm. A non-positive line leaves its bound unchanged.
        if (ClockCount > 0) {
            if (ClockTable[0] > 0)
                FclkStop = kLightSpeedMhzNm / static_cast<float>(ClockTable[0]);
            if (ClockTable[ClockCount - 1] > 0)
                FclkStart = kLightSpeedMhzNm / static_cast<float>(ClockTable[ClockCount - 1]);
        }
        break;
    default:
        break;
    }

    // Without a positive start, a larger stop and at least two points, PowerRefAxis keeps its
    // previous contents.
    PowerRefAxisValid =
        PowerRefStart > 0.0f && PowerRefStop > PowerRefStart && PowerRefCount >= 2 ? 1 : 0;
    if (PowerRefAxisValid != 0) {
        const float span = PowerRefStop - PowerRefStart;
        // The points are spaced evenly from start to stop. For example, 1,500,000 to 1,600,000 pm
        // over 1001 points gives steps of 100 pm.
        for (int i = 0; i < PowerRefCount; ++i)
            PowerRefAxis[i] = PowerRefStart +
                              static_cast<float>(i) * span / static_cast<float>(PowerRefCount - 1);
    }

    const ModelProfile &model = ProfileOf(settings_->ModelType.load());
    // The name buffer is zeroed first, so a shorter name is followed by zeros.
    std::memset(ModelName, 0, sizeof ModelName);
    std::memcpy(ModelName, model.name, std::min(std::strlen(model.name), sizeof ModelName));
}

} // namespace lumavo
