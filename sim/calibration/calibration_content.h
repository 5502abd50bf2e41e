// What the module's calibration table says, in physical units before it is packed into the
// 32 KiB image. The simulator's physics and its calibration must agree, so both read this
// one struct: the physics makes its clock fringes where clockLines() says and its detectors
// answer as the level tables say. Values keep the units and scale of the stored fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kmrsim {

inline constexpr int kBreakpointSlots = 15;
inline constexpr int kLevelRows = 5;
inline constexpr int kMaxPowerRefPoints = 1001;
// The clock table at 4096 runs into the second correction curve at 6144 beyond this count.
inline constexpr int kMaxImageClockLines = 512;

using LevelTable = std::array<std::array<uint16_t, kBreakpointSlots>, kLevelRows>;

struct CalibrationContent {
    int modelType = 0; // 0..5 (any byte is packed, so tests can try unknown models)
    int clockKind = 0; // 0, 1 or 2 (any word is packed)

    // Identification texts (8-bit characters, cut to their field size).
    std::string text1 = "KMRCAL";    // 10 bytes at 10
    std::string text3 = "LUMAVO";    // 20 bytes at 20
    std::string text4 = "SIMULATED"; // 20 bytes at 40
    std::string text5 = "KMRSIM";    // 20 bytes at 60
    std::string text2 = "CAL-0001";  // 12 bytes at 80
    std::string text6a = "2026";     // 8 bytes at 120
    std::string text6b = "12-01";    // 10 bytes at 130

    // Level tables: detector level (in the library's decoded units, i.e. after its dark
    // subtraction and log coding for the model) at each breakpoint power, rows 0 and 1 taken
    // at the operating-point readings refPoints[0] and refPoints[1] (tenths). Levels fall
    // with the breakpoint index, powers fall with it too.
    int breakpointCount = kBreakpointSlots;
    std::array<int16_t, kBreakpointSlots> breakpointPower{}; // 1/256 dB(m)
    std::array<int16_t, 5> refPoints{};                      // tenths
    LevelTable levelSign{};                                  // CH-1
    LevelTable levelRef{};                                   // CH-3
    LevelTable levelTias{};                                  // CH-2

    uint16_t darkOffsetSign = 0;
    uint16_t darkOffsetTias45 = 0;
    uint16_t darkOffsetTias1 = 0;
    uint16_t darkOffsetRef = 0;
    int16_t powerOffsetA = 0; // 1/256 dB
    int16_t powerOffsetB = 0; // 1/256 dB

    // Spectral correction curves on an even axis from powerRefStartPm to powerRefStopPm with
    // powerRefCorrA.size() points (thousandths of a dB, subtracted from the spectra).
    uint32_t powerRefStartPm = 0;
    uint32_t powerRefStopPm = 0;
    std::vector<int16_t> powerRefCorrA;
    std::vector<int16_t> powerRefCorrB;
    // Normally powerRefCorrA.size(); a different value lets tests write a clamped count.
    int powerRefCountWord = -1;

    // Clock. Kind 0: a 50 GHz grid with an optional two-point correction; kind 1: fringes at
    // baseFrequencyMHz + m * fsrMHz; kind 2: the explicit table. clockOffsetMHz is subtracted
    // from every line by the reader of the table, so the fringes really sit at line - offset.
    uint16_t corrFreq1Word = 0; // kind 0: anchor = word + 180000 GHz (0 = none)
    uint16_t corrFreq2Word = 0;
    uint16_t corrShift1MHz = 0;
    uint16_t corrShift2MHz = 0;
    uint32_t baseFrequencyMHz = 0;       // kind 1
    uint32_t fsrMHz = 0;                 // kind 1
    std::vector<uint32_t> clockTableMHz; // kind 2, ascending
    uint16_t clockOffsetMHz = 0;
    // Normally clockTableMHz.size() for kind 2 (0 otherwise); tests may write another value.
    int clockCountWord = -1;

    // Operating-point reading the simulated module sends with its blocks (tenths); lies
    // between refPoints[0] and refPoints[1].
    int16_t operatingReading = 0;
};

// A consistent default for a model type and clock kind: log-linear detectors whose tables
// are exact at every breakpoint, a clock of equally spaced fringes across 1500..1630 nm and
// a gentle spectral difference between signal and reference detectors.
CalibrationContent defaultCalibrationContent(int modelType, int clockKind);

// Where the clock fringes physically sit, in MHz, ascending, across [loMHz, hiMHz], as the
// content describes them for its clock kind (clockOffsetMHz and the kind-0 correction
// applied). The simulator's clock signal puts its peaks exactly here.
std::vector<double> clockFringesMHz(const CalibrationContent &c, double loMHz, double hiMHz);

// The lines an external frequency-clock file lists for this content (MHz, ascending): the
// kind-2 table itself, or the lines of the kind-0 grid / kind-1 comb before the offset.
std::vector<uint32_t> clockLinesMHz(const CalibrationContent &c, double loMHz, double hiMHz);

// Band of the default clock and power-reference axis.
inline constexpr double kCalBandStartNm = 1500.0;
inline constexpr double kCalBandStopNm = 1630.0;
// Speed of light for MHz <-> nm: nm = kLightNmMHz / MHz.
inline constexpr double kLightNmMHz = 299792458000.0;

} // namespace kmrsim
