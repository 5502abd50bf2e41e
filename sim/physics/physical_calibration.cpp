#include "physics/physical_calibration.h"

#include "physics/detector_model.h"

#include <algorithm>
#include <cmath>

namespace kmrsim {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Breakpoints from +8 dBm down to -34 dBm, 3 dB apart: every channel's level stays inside
// 0..65535 across them, so no row is clipped.
constexpr double kTopBreakpointDbm = 8.0;
constexpr double kBreakpointStepDb = 3.0;

// Every channel's decoded level is linear in dB: a log amplifier on the linear-coded
// channels, and a linear photodiode whose word the reader takes 10000 * log10 of on the
// log-coded ones (1000 levels per dB). A reading at refPoints[1] shows the light shiftDb
// stronger than at refPoints[0].
struct ChannelResponse {
    double levelAt0Dbm;
    double levelsPerDb;
    double shiftDb;
};

LevelTable tableFor(const CalibrationContent &c, const ChannelResponse &r) {
    LevelTable t{};
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < c.breakpointCount; ++k) {
            const double p = c.breakpointPower[k] / 256.0 + row * r.shiftDb;
            const long level = std::lround(r.levelAt0Dbm + r.levelsPerDb * p);
            t[row][k] = static_cast<uint16_t>(std::clamp(level, 0L, 65535L));
        }
    return t;
}

// Reference detector (CH-3): its tap coupler and photodiode differ from CH-1 across the
// band by a few tenths of a dB; CH-2 by less.
double referenceDifferenceDb(double nm) {
    return 0.15 + 0.35 * std::sin(kTwoPi * (nm - 1500.0) / 95.0) + 0.002 * (nm - 1565.0);
}
double ch2DifferenceDb(double nm) {
    return 0.06 * (nm - 1565.0) / 65.0;
}

// Kind-2 clock: an etalon whose free spectral range drifts slowly with frequency.
std::vector<uint32_t> dispersedClockTable() {
    const double lo = kLightNmMHz / (kCalBandStopNm + 2.0);
    const double hi = kLightNmMHz / (kCalBandStartNm - 2.0);
    std::vector<uint32_t> lines;
    double f = 183905321.0;
    while (f < lo - 50000.0)
        f += 49950.0;
    for (; f <= hi + 50000.0;) {
        lines.push_back(static_cast<uint32_t>(std::lround(f)));
        f += 49950.0 + 30.0 * (f - 192000000.0) / 8000000.0;
    }
    return lines;
}

} // namespace

CalibrationContent physicalCalibrationContent(int modelType, int clockKind) {
    CalibrationContent c = defaultCalibrationContent(modelType, clockKind);
    c.text4 = "KMRSIM PHYSICS";

    c.breakpointCount = kBreakpointSlots;
    for (int k = 0; k < kBreakpointSlots; ++k)
        c.breakpointPower[k] =
            static_cast<int16_t>(std::lround((kTopBreakpointDbm - kBreakpointStepDb * k) * 256));
    // Readings are the detector head's temperature above its set point, in tenths of a
    // degree; the module runs close to the first calibration point.
    c.refPoints = {0, 400, 0, 0, 0};
    c.operatingReading = 20;

    const bool wide = wideConverterModel(modelType);
    // Narrow (14-bit) log amplifiers: 200 levels per dB, saturating near +9 dBm. Wide ones:
    // 600 levels per dB, the limit 47800 near +6.3 dBm. Log-coded photodiodes: 1000 per dB.
    const ChannelResponse narrowSignal{14000.0, 200.0, 0.20};
    const ChannelResponse narrowRef{13000.0, 200.0, 0.15};
    const ChannelResponse narrowTias{14000.0, 200.0, 0.25};
    const ChannelResponse wideSignal{44000.0, 600.0, 0.20};
    const ChannelResponse wideTias{44000.0, 600.0, 0.25};
    const ChannelResponse logRef{40000.0, 1000.0, 0.15};
    const ChannelResponse logTias{41500.0, 1000.0, 0.25};

    c.levelSign = tableFor(c, wide ? wideSignal : narrowSignal);
    c.levelRef = tableFor(c, wide ? logRef : narrowRef);
    c.levelTias = tableFor(c, modelType == 1 ? logTias : (wide ? wideTias : narrowTias));

    c.darkOffsetSign = 120;
    c.darkOffsetTias45 = 140;
    c.darkOffsetTias1 = 110;
    c.darkOffsetRef = 100;
    // The logging path reads this much high; the reader takes it off the first value.
    c.powerOffsetA = 128; // +0.5 dB
    c.powerOffsetB = -64; // -0.25 dB

    // The correction curves say what the reference and CH-2 read beside CH-1: a reading
    // of CH-1 minus the reference minus corrA is the device's own transmission.
    c.powerRefStartPm = static_cast<uint32_t>(kCalBandStartNm * 1000);
    c.powerRefStopPm = static_cast<uint32_t>(kCalBandStopNm * 1000);
    const int points = 1001;
    c.powerRefCorrA.clear();
    c.powerRefCorrB.clear();
    for (int i = 0; i < points; ++i) {
        const double nm = kCalBandStartNm + i * (kCalBandStopNm - kCalBandStartNm) / (points - 1);
        const double ref = referenceDifferenceDb(nm);
        c.powerRefCorrA.push_back(static_cast<int16_t>(std::lround(-ref * 1000.0)));
        c.powerRefCorrB.push_back(
            static_cast<int16_t>(std::lround((ch2DifferenceDb(nm) - ref) * 1000.0)));
    }
    c.powerRefCountWord = -1;

    c.clockOffsetMHz = 120;
    c.corrFreq1Word = c.corrFreq2Word = c.corrShift1MHz = c.corrShift2MHz = 0;
    c.baseFrequencyMHz = c.fsrMHz = 0;
    c.clockTableMHz.clear();
    c.clockCountWord = -1;
    switch (clockKind) {
    case 0:
        // The etalon sits a few tens of MHz off the 50 GHz grid, more at the red end.
        c.corrFreq1Word = 6000;  // 186000 GHz
        c.corrFreq2Word = 18000; // 198000 GHz
        c.corrShift1MHz = 35;
        c.corrShift2MHz = 80;
        break;
    case 1:
        c.baseFrequencyMHz = 190123456;
        c.fsrMHz = 49987;
        break;
    case 2:
        c.clockOffsetMHz = 75;
        c.clockTableMHz = dispersedClockTable();
        break;
    default:
        break;
    }
    return c;
}

} // namespace kmrsim
