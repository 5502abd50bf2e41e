// The data set of one slot: the raw samples of the current scan, the fringe tables of its
// frequency clock and the spectra built from them. All storage is fixed; nothing is
// allocated while a scan runs.
//
// Threads: the scan worker (or, for logging replies, the thread that parses them) writes
// the record while an export may copy results out. The public operations therefore hold
// the record's lock while they touch its arrays; the lock is released before any box is
// shown, so a host that shows boxes on its GUI thread can still call a getter meanwhile.
// Scalars that other parts read between calls (counts, flags) are atomic.
#pragma once

#include "data/data_limits.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumavo {

class RUVizeDoc;
struct ScanSettings;
struct JobState;
struct LibrarySettings;
class Reporter;

class RUVize_Data {
public:
    RUVize_Data();
    virtual ~RUVize_Data() = default;
    RUVize_Data(const RUVize_Data &) = delete;
    RUVize_Data &operator=(const RUVize_Data &) = delete;

    // Ties the record to its module's partners; the module calls it once.
    void Bind(int slot, RUVizeDoc &doc, ScanSettings &settings, JobState &job,
              const LibrarySettings &library, Reporter &reporter);

    // --- Called while a scan runs ---

    // Clears a data channel's running count, maximum and done flag before its blocks are
    // requested (channel codes 0 SIGN, 1 REFC, 2 RULE, 3 TIAS; the clock's maximum and
    // that of an unknown code start at -65535, the detectors' at -65536). RefDone stays.
    void ResetChannel(int channel);
    // One "SIGN"/"REFC"/"RULE"/"TIAS" reply (the whole message, length in bytes) for the
    // data channel code. 1: the channel has reached SampleCount; 0: more blocks expected
    // (or a malformed block, which also sets StopFlag and LastError -11).
    int DecodeSampleBlock(const uint8_t *message, int length, int channel);
    // Nominal linear wavelength of each sample (start/stop in nm).
    void BuildSampleAxis(int count, float startWL, float stopWL);
    // Fringe search and wavelength assignment on the complete clock channel.
    void EvaluateClock();
    // Resamples one of this record's sample arrays onto SpectrumAxis; sets OutCount.
    void ResampleChannel(const float *samples, float *output);
    // Detector levels to dBm in place (channel 0 CH-1, 1 CH-3, 3 CH-2).
    void ConvertToPower(float *values, int n, int channel);
    // Spectrum of one detector: 1 reference, 0 CH-1, 3 CH-2.
    void BuildSpectrum(int channel);
    // End of a single-channel scan in raw mode (the caller checks RawMode): the scanned
    // channel's samples become dBm in place.
    void ConvertSingleChannel();
    // One "DLOG" reply with a non-zero count. Result 1; -11 (nothing changed) when the
    // reply is too short for the values its count announces.
    int DecodeLogBlock(const uint8_t *message, int length);

    // --- Copies for the getters (the caller has checked the handle and ScanStatus) ---

    // Spectrum axis (pm) and the model's spectrum for channelSel, min(count, DataLength)
    // points. 1, or -22 (nothing copied) for a channel the model does not return.
    int CopyScanData(float *wavelengths, float *values, int count, int channelSel);
    // Nominal axis (pm) and one trace of the last single-channel scan, SampleCount points
    // (at most the array capacity). 1, or -22 (nothing copied).
    int CopyAlignModeData(float *axis, float *values, int *count, int channelSel);
    // SampleCount values (at most the capacity) of CH-1 (which 0), CH-3 (1) or the
    // clock (any other). Result 1.
    int CopyChannelData(float *samples, int which, int *count);
    // The power meter's value: the first logged value, dBm.
    float FirstLoggedValue();

    // Record fields, in the order of the record.
    float SignSamples[kSampleCapacity] = {};  // CH-1; dBm after raw mode or logging
    float RefSamples[kSampleCapacity] = {};   // CH-3
    float TiasSamples[kSampleCapacity] = {};  // CH-2
    float SampleAxis[kSampleCapacity] = {};   // pm, nominal linear axis
    float ClockSamples[kSampleCapacity] = {}; // frequency clock
    float SpectrumAxis[kSampleCapacity] = {}; // pm, output grid
    float SignSpectrum[kSampleCapacity] = {};
    float RefSpectrum[kSampleCapacity] = {}; // dBm
    float TiasSpectrum[kSampleCapacity] = {};
    float MergedSpectrum[kSampleCapacity] = {}; // CH-1/CH-2 blend, model type 1
    double OutStep = 0.0;                       // pm
    float SampleStep = 0.0f;                    // nm
    const float MergeUpper = -5.0f;             // dB
    const float MergeLower = -15.0f;            // dB
    const float RefLowLimit = -15.0f;           // dBm
    std::atomic<int32_t> Slot{0};
    std::atomic<int32_t> ClockDone{0};
    std::atomic<int32_t> SignDone{0};
    std::atomic<int32_t> RefDone{0}; // never cleared once set
    std::atomic<int32_t> TiasDone{0};
    std::atomic<int32_t> RefUsed{0}; // never cleared once set
    std::atomic<int32_t> RefTooLow{0};
    std::atomic<int16_t> BlockReading{0};     // tenths; selects the level-table row blend
    float PeakPosition[kMaxFringes] = {};     // fractional sample index of each fringe centre
    float PeakFrequency[kMaxFringes] = {};    // GHz
    float PeakWavelength[kMaxFringes] = {};   // pm
    float NominalFrequency[kMaxFringes] = {}; // GHz, from the linear axis
    float ValleyValue[kMaxFringes] = {};
    int32_t ValleyIndex[kMaxFringes] = {};
    float PeakValue[kMaxFringes] = {};
    int32_t PeakIndex[kMaxFringes] = {};
    float SegmentHeight[kMaxSegments] = {};
    float SegmentLevel[kMaxSegments] = {};
    int32_t SegmentCount = 1;
    int32_t SegmentEnd[kMaxSegments] = {};
    std::atomic<int32_t> ClockSampleCount{0};
    std::atomic<int32_t> BlockCount{0}; // samples of the most recent block
    std::atomic<int32_t> SignSampleCount{0};
    std::atomic<int32_t> RefSampleCount{0};
    std::atomic<int32_t> TiasSampleCount{0};
    std::atomic<int32_t> LastEnd{1}; // end of the last decoded block, at most the capacity
    float SignMax = -65536.0f;
    float RefMax = -65536.0f;
    float TiasMax = -65536.0f;
    int32_t PeakCount = 0;
    int32_t ValleyCount = 0;
    int32_t CentreCount = 0;
    std::atomic<int32_t> ValidPeaks{0};
    std::atomic<int32_t> OutCount{0};
    double Fsr = 50.0; // GHz
    std::atomic<int32_t> ClockValid{0};

    // Working values of the fringe search, kept with the record.
    float ClockMax = -65535.0f;
    float SearchLow = 65536.0f;
    int32_t SearchLowIndex = 0;
    float SearchHigh = -65535.0f;
    int32_t SearchHighIndex = 0;

private:
    // The unlocked work behind the public operations. Each returns the box it wants
    // shown (or none); the public operation shows it after releasing the lock.
    enum class Box { None, Ch1Saturated, Ch2Saturated, Ch3Saturated, ClockSpacing };

    Box DecodeSampleBlockLocked(const uint8_t *message, int length, int channel, int &done);
    Box EvaluateClockLocked(float &measuredFsr);
    void SegmentClock(int clockCount);
    void SearchFringes(int clockCount);
    void FindFringeCentres();
    float AssignFringeFrequencies(int kind);
    bool ClockTableStartLine(float f0, int &startLine) const;
    void ResampleChannelLocked(const float *samples, float *output);
    void ConvertToPowerLocked(float *values, int n, int channel);
    void BuildSpectrumLocked(int channel);
    void ApplySpectralCorrection(float *spectrum, const int16_t *curve);
    void BlendDetectors();
    void ShowPendingBox(Box box, float measuredFsr, double calibrationFsr);

    std::mutex lock_;
    RUVizeDoc *doc_ = nullptr;
    ScanSettings *settings_ = nullptr;
    JobState *job_ = nullptr;
    const LibrarySettings *library_ = nullptr;
    Reporter *reporter_ = nullptr;
};

} // namespace lumavo
