/*
 * Builds a consistent default calibration content and works out, for any content, where its clock
 * lines and fringes sit. The default fills breakpoint powers, level tables chosen per channel by
 * model type, dark and power offsets, two smooth correction curves across the band, and clock
 * fields for the given kind. clockLinesMHz lists lines by clock kind. clockFringesMHz widens the
 * range, shifts each line by the offset, applies the kind-0 correction and keeps those that land
 * in range. Calls share no state.
 */
#include "calibration/calibration_content.h"

#include <algorithm>
#include <cmath>

namespace kmrsim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Decoded level of a detector that is linear in dB: top at 0 dBm and a slope in levels per
// dB. The readings shift the response by a fraction of a dB, so the two rows differ a little.
uint16_t clampLevel(double v) {
    // Rounds to the nearest level, so negative values read 0 and values above 65535 read 65535.
    return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
}

// Fills only rows 0 and 1; rows 2 to 4 stay zero. Row r adds r times rowShiftDb to each power. For
// a power of 1280 (5 dB) on a narrow table, row 0 gives 15000 + 200 * 5 = 16000, and row 1 with a
// 0.2 shift gives 15000 + 200 * 5.2 = 16040.
LevelTable linearInDbTable(const std::array<int16_t, kBreakpointSlots> &power, double atZeroDbm,
                           double perDb, double rowShiftDb) {
    LevelTable t{};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < kBreakpointSlots; ++k) {
            double p = power[k] / 256.0 + r * rowShiftDb;
            t[r][k] = clampLevel(atZeroDbm + perDb * p);
        }
    return t;
}

// These four tests pick per model which channel tables are log-coded or wide; unlisted models get
// narrow linear tables everywhere.
bool logCodedCh3(int model) {
    return model == 1 || model == 4 || model == 5;
}
bool logCodedCh2(int model) {
    return model == 1;
}
bool wideRangeCh1(int model) {
    return model == 1 || model == 4 || model == 5;
}
bool wideRangeCh2(int model) {
    return model == 4 || model == 5;
}

} // namespace

CalibrationContent defaultCalibrationContent(int modelType, int clockKind) {
    CalibrationContent c;
    c.modelType = modelType;
    c.clockKind = clockKind;

    for (int k = 0; k < kBreakpointSlots; ++k)
        c.breakpointPower[k] = static_cast<int16_t>((5 - 5 * k) * 256); // +5 .. -65 dBm
    c.refPoints = {200, 400, 0, 0, 0};
    c.operatingReading = 300;

    // Log-coded channels: 10000 * log10(counts) with 50000 counts per mW, i.e. 1000 per dB.
    // Narrow linear-coded channels saturate near +4 dBm at 15800; wide ones near +4.7 dBm.
    auto table = [&](bool logCoded, bool wide, double shift) {
        if (logCoded)
            return linearInDbTable(c.breakpointPower, 46990.0, 1000.0, shift);
        if (wide)
            return linearInDbTable(c.breakpointPower, 45000.0, 600.0, shift);
        return linearInDbTable(c.breakpointPower, 15000.0, 200.0, shift);
    };
    c.levelSign = table(false, wideRangeCh1(modelType), 0.20);
    // The log-coded branch is checked first, so the wide flag passed for CH-3 changes nothing.
    c.levelRef = table(logCodedCh3(modelType), logCodedCh3(modelType), 0.15);
    c.levelTias = table(logCodedCh2(modelType), wideRangeCh2(modelType), 0.25);

    c.darkOffsetSign = 120;
    c.darkOffsetTias45 = 140;
    c.darkOffsetTias1 = 110;
    c.darkOffsetRef = 100;
    c.powerOffsetA = 128; // +0.5 dB
    c.powerOffsetB = -64; // -0.25 dB

    c.powerRefStartPm = static_cast<uint32_t>(kCalBandStartNm * 1000);
    c.powerRefStopPm = static_cast<uint32_t>(kCalBandStopNm * 1000);
    // 1630 - 1500 + 1 = 131 points; curve A repeats every 80 points, curve B every 70.
    const int points = static_cast<int>(kCalBandStopNm - kCalBandStartNm) + 1; // 1 nm apart
    for (int i = 0; i < points; ++i) {
        double x = static_cast<double>(i);
        c.powerRefCorrA.push_back(
            static_cast<int16_t>(std::lround(200.0 + 150.0 * std::sin(2 * kPi * x / 80.0))));
        c.powerRefCorrB.push_back(
            static_cast<int16_t>(std::lround(-100.0 + 120.0 * std::cos(2 * kPi * x / 70.0))));
    }

    c.clockOffsetMHz = 150;
    switch (clockKind) {
    case 0:
        c.corrFreq1Word = 5000;  // 185000 GHz
        c.corrFreq2Word = 18000; // 198000 GHz
        c.corrShift1MHz = 30;
        c.corrShift2MHz = 80;
        break;
    case 1:
        c.baseFrequencyMHz = 191234567;
        c.fsrMHz = 49980;
        break;
    case 2: {
        // The band widened by 2 nm on each side, in MHz; the longer wavelength gives the lower
        // frequency.
        const double lo = kLightNmMHz / (kCalBandStopNm + 2.0);
        const double hi = kLightNmMHz / (kCalBandStartNm - 2.0);
        const uint32_t first = 183812345;
        const uint32_t step = 49500;
        // Steps until one step past hi; the test below keeps at most one line under lo.
        for (uint32_t f = first; f <= hi + step; f += step)
            if (f + step >= lo)
                c.clockTableMHz.push_back(f);
        break;
    }
    default:
        break;
    }
    return c;
}

namespace {

// Kind 0: the two-point correction the table asks the reader to apply (in GHz).
double kind0Corrected(const CalibrationContent &c, double fGHz) {
    // The frequency is returned unchanged when an anchor is missing, when both anchors are equal
    // (which would divide by zero), or when both shifts are zero.
    if (c.corrFreq1Word == 0 || c.corrFreq2Word == 0 || c.corrFreq1Word == c.corrFreq2Word ||
        (c.corrShift1MHz == 0 && c.corrShift2MHz == 0))
        return fGHz;
    const double c1 = c.corrFreq1Word + 180000.0, c2 = c.corrFreq2Word + 180000.0;
    const double a1 = c1 + c.corrShift1MHz / 1000.0, a2 = c2 + c.corrShift2MHz / 1000.0;
    // A straight line through (c1, a1) and (c2, a2), extended beyond them. With the default words,
    // 185000 GHz maps to 185000.03 GHz.
    return (a2 - a1) * (fGHz - c1) / (c2 - c1) + a1;
}

} // namespace

std::vector<uint32_t> clockLinesMHz(const CalibrationContent &c, double loMHz, double hiMHz) {
    std::vector<uint32_t> out;
    switch (c.clockKind) {
    case 0:
        // floor starts at or below lo, and the loop runs one line past hi.
        for (long n = static_cast<long>(std::floor(loMHz / 50000.0));
             n * 50000.0 <= hiMHz + 50000.0; ++n)
            out.push_back(static_cast<uint32_t>(n * 50000));
        break;
    case 1: {
        // A zero spacing yields no lines instead of dividing by zero.
        if (c.fsrMHz == 0)
            break;
        long m = static_cast<long>(std::floor((loMHz - c.baseFrequencyMHz) / c.fsrMHz));
        for (; c.baseFrequencyMHz + static_cast<double>(m) * c.fsrMHz <= hiMHz + c.fsrMHz; ++m)
            out.push_back(
                static_cast<uint32_t>(c.baseFrequencyMHz + m * static_cast<long>(c.fsrMHz)));
        break;
    }
    case 2:
        // The whole table is returned whatever the range.
        out = c.clockTableMHz;
        break;
    default:
        break;
    }
    return out;
}

std::vector<double> clockFringesMHz(const CalibrationContent &c, double loMHz, double hiMHz) {
    std::vector<double> out;
    // The range is widened by 100000 MHz on each side, so lines moved into range by the offset or
    // correction are still seen; the test below trims the result.
    for (uint32_t line : clockLinesMHz(c, loMHz - 100000.0, hiMHz + 100000.0)) {
        double f = static_cast<double>(line) - c.clockOffsetMHz;
        if (c.clockKind == 0)
            f = kind0Corrected(c, f / 1000.0) * 1000.0;
        if (f >= loMHz && f <= hiMHz)
            out.push_back(f);
    }
    return out;
}

} // namespace kmrsim
