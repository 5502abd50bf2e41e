// The calibration record of one slot: the module's calibration table as received, its
// decoded contents, and the frequency-clock table (from the table or from a .fclk file).
// Written while a connection loads the table; read by the scan data processing. All
// storage is fixed: nothing is allocated after construction.
#pragma once

#include <cstdint>

namespace lumavo {

struct ScanSettings;
struct JobState;
class Reporter;

constexpr int kCalPageSize = 4096;
constexpr int kCalPageCount = 8;
constexpr int kCalImageSize = kCalPageSize * kCalPageCount; // 32768
constexpr int kCalSwapStart = 400; // bytes from here come byte-pair swapped
constexpr int kMaxBreakpoints = 15;
constexpr int kLevelRows = 5;
constexpr int kMaxPowerRefPoints = 1001;
constexpr int kMaxClockLines = 1024;
constexpr int kInfoBlockSize = 200;
constexpr int kModelNameSize = 20;
constexpr int kTableTextSize = 32; // wide characters, terminator included

// A CTAB reply: 13 header bytes (frame head, status, unused word, page word), one page,
// the checksum.
constexpr int kCtabPageOffset = 13;
constexpr int kCtabMessageLength = kCtabPageOffset + kCalPageSize + 2;

// 299792458 m/s × 1000 as a float: a clock frequency in MHz gives a wavelength in nm.
constexpr float kLightSpeedMhzNm = 299792433152.0f;

class RUVizeDoc {
public:
    RUVizeDoc();
    virtual ~RUVizeDoc() = default;
    RUVizeDoc(const RUVizeDoc &) = delete;
    RUVizeDoc &operator=(const RUVizeDoc &) = delete;

    // Ties the record to its module: its index, job record, job state and reporter. The
    // module calls it once at construction.
    void Bind(int slot, ScanSettings &settings, JobState &job, Reporter &reporter);

    // One CTAB reply (the whole message). 1: page stored, or page 7 completed a good
    // table; 0: CRC failed, the external clock table was needed and not loaded, or the
    // message is not a page this store can hold.
    int StoreCalibrationPage(const uint8_t *message, int length);
    // Decodes TableWords/TableImage into the record and the slot's ScanSettings.
    void ParseCalibrationTable();
    // Asks the host for a .fclk file and reads it. 1 on success, 0 otherwise.
    int LoadFrequencyClockFile();
    // Reads a .fclk file from a path (the part of the load after the chooser).
    int ReadFrequencyClockFile(const char *path);
    // 0 when the sweep lies inside the calibrated ranges, kOutOfRange after a warning box.
    int CheckCalibrationRange(int startWL, int stopWL) const;

    // The slot's model type (kept in its ScanSettings).
    int ModelType() const;

    // The CRC-16/MODBUS the table carries, over bytes [0, length).
    static uint16_t Crc16Modbus(const uint8_t *data, int length);

    // Decoded table, in record order.
    int BreakpointCount = 0;
    int PowerRefCount = kMaxPowerRefPoints;
    int ClockCount = 0; // valid entries of ClockTable (table or file)
    int ClockKind = 0;  // 0 fixed 50 GHz grid, 1 base frequency and FSR, 2 frequency table
    int Slot = 0;
    int16_t BreakpointPower[kMaxBreakpoints] = {};  // 1/256 dB
    int16_t RefPoints[5] = {};                      // tenths; [0], [1] are the level-table points
    int16_t PowerRefCorrA[kMaxPowerRefPoints] = {}; // CH-1 correction, 1/1000 dB
    int16_t PowerRefCorrB[kMaxPowerRefPoints] = {}; // CH-2 correction, 1/1000 dB
    int32_t LevelNow[kMaxBreakpoints] = {};         // written by the data processing
    int32_t LevelTableSign[kLevelRows][kMaxBreakpoints] = {};
    int32_t LevelTableRef[kLevelRows][kMaxBreakpoints] = {};
    int32_t LevelTableTias[kLevelRows][kMaxBreakpoints] = {};
    float ClockWavelengths[kMaxClockLines] = {}; // nm, descending (file only)
    float PowerRefAxis[kMaxPowerRefPoints] = {}; // pm
    float PowerRefStart = 0.0f;                  // pm
    float PowerRefStop = 0.0f;                   // pm
    float FclkStart = 0.0f;                      // nm
    float FclkStop = 0.0f;                       // nm
    int32_t ClockTable[kMaxClockLines] = {};     // MHz, ascending
    uint16_t TableWords[kCalImageSize / 2] = {}; // big-endian words of the swapped store
    uint8_t TableImage[kCalImageSize] = {};      // swapped store of the last good table
    uint8_t PageStore[kCalImageSize] = {};       // pages as received; swapped at page 7
    double BaseFrequency = 0.0;                  // GHz, clock kind 1
    double CalFsr = 0.0;                         // GHz, clock line spacing
    int CorrFreq1 = 0;                           // GHz, clock kind 0 anchors
    int CorrFreq2 = 0;
    int CorrShift1 = 0; // MHz, shifts at the anchors
    int CorrShift2 = 0;
    int ClockOffset = 0; // MHz, subtracted from every clock line
    int PowerRefAxisValid = 0;
    uint8_t InfoBlock[kInfoBlockSize] = {};
    char ModelName[kModelNameSize] = {};
    wchar_t TableText1[kTableTextSize] = {};
    wchar_t TableText2[kTableTextSize] = {};
    wchar_t TableText3[kTableTextSize] = {};
    wchar_t TableText4[kTableTextSize] = {};
    wchar_t TableText5[kTableTextSize] = {};
    wchar_t TableText6[kTableTextSize] = {};

private:
    ScanSettings *settings_ = nullptr;
    JobState *job_ = nullptr;
    Reporter *reporter_ = nullptr;
};

} // namespace lumavo
