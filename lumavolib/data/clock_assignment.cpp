// Wavelength assignment of the clock's fringes and the check of their spacing against
// the calibration.
#include "base/job_state.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/data_texts.h"
#include "data/ruvize_data.h"

#include <algorithm>
#include <cmath>

namespace lumavo {

namespace {

constexpr float kGridSpacingGhz = 50.0f;
// A first fringe this far from the expected grid line belongs to the neighbouring line
// (the lines are about 400 pm apart near 1550 nm).
constexpr float kGridSnapPm = 180.0f;

} // namespace

void RUVize_Data::EvaluateClock() {
    float measured = 0.0f;
    Box box;
    double fsr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        box = EvaluateClockLocked(measured);
        fsr = Fsr;
    }
    ShowPendingBox(box, measured, fsr);
}

RUVize_Data::Box RUVize_Data::EvaluateClockLocked(float &measuredFsr) {
    if (job_->StopFlag != 0)
        return Box::None;

    const int clockCount = std::clamp<int>(ClockSampleCount, 0, kSampleCapacity);
    SegmentClock(clockCount);
    SearchFringes(clockCount);
    FindFringeCentres();

    ValidPeaks = 0;
    ClockValid = 1;
    const int kind = doc_->ClockKind;
    if (kind < 0 || kind > 2) {
        ClockValid = 0;
        return Box::None;
    }
    const float sum = AssignFringeFrequencies(kind);

    // Fewer than two accepted fringes give no spacing at all: that is a clock failure,
    // not a mean to compute (none would be -0.0, one would divide by zero).
    const int valid = ValidPeaks;
    const float mean = valid >= 2 ? sum / static_cast<float>(valid - 1) : valid == 0 ? -0.0f : 0.0f;
    measuredFsr = mean;
    const bool failed = valid < 2 || static_cast<double>(mean) > Fsr * static_cast<double>(1.2f) ||
                        static_cast<double>(mean) < Fsr * static_cast<double>(0.8f);
    const bool stopped = job_->StopFlag != 0;
    Box box = Box::None;
    if (!stopped && failed) {
        job_->StopFlag = 1;
        job_->LastError = kClockSpacing;
        box = Box::ClockSpacing;
    }
    if (stopped || failed)
        ClockValid = 0;
    return box;
}

// Gives every fringe centre an absolute frequency by the calibration's clock kind, and
// accepts fringes while their spacing on the nominal axis stays near the FSR. Returns
// the sum of the accepted spacings; ValidPeaks counts the accepted fringes.
float RUVize_Data::AssignFringeFrequencies(int kind) {
    const RUVizeDoc &doc = *doc_;
    const int startWL = settings_->StartWL;
    const float startPm = static_cast<float>(static_cast<int64_t>(startWL) * 1000);
    const float offsetGhz = static_cast<float>(doc.ClockOffset) / 1000.0f;

    // Frequency of fringe k, by kind; false when there is none.
    int gridLine = 0;       // kind 0, GHz
    double firstFreq = 0.0; // kind 1, GHz
    int startLine = 0;      // kind 2, table index
    bool usable = CentreCount > 0 && startWL > 0;
    bool correct = false;
    float anchor1 = 0.0f, anchor2 = 0.0f;

    switch (kind) {
    case 0: {
        Fsr = 50.0;
        if (!usable)
            break;
        const float f0 = kLightNmGhz / static_cast<float>(startWL);
        gridLine = static_cast<int>(f0 / kGridSpacingGhz) * 50;
        if (gridLine <= 0) {
            usable = false;
            break;
        }
        const float p = PeakPosition[0] * SampleStep * 1000.0f;
        const float g = kLightPmGhz / static_cast<float>(gridLine) - startPm;
        if (p - g > kGridSnapPm)
            gridLine -= 50;
        else if (g - p > kGridSnapPm)
            gridLine += 50;
        correct = doc.CorrFreq1 != doc.CorrFreq2 && doc.CorrFreq1 != 0 && doc.CorrFreq2 != 0 &&
                  (doc.CorrShift1 != 0 || doc.CorrShift2 != 0);
        anchor1 = static_cast<float>(doc.CorrFreq1) + static_cast<float>(doc.CorrShift1) / 1000.0f;
        anchor2 = static_cast<float>(doc.CorrFreq2) + static_cast<float>(doc.CorrShift2) / 1000.0f;
        break;
    }
    case 1: {
        Fsr = doc.CalFsr;
        if (!usable || !(Fsr > 0.0)) {
            usable = false;
            break;
        }
        const float firstWL = PeakPosition[0] * SampleStep + static_cast<float>(startWL);
        if (!(firstWL > 0.0f)) {
            usable = false;
            break;
        }
        const double order = (static_cast<double>(kLightNmGhz / firstWL) - doc.BaseFrequency) / Fsr;
        if (!std::isfinite(order) || std::fabs(order) > 1.0e9) {
            usable = false;
            break;
        }
        const int m = static_cast<int>(std::round(order)); // halves away from zero
        firstFreq = (m * Fsr + doc.BaseFrequency) - static_cast<double>(offsetGhz);
        break;
    }
    default: {
        Fsr = doc.CalFsr;
        if (!usable)
            break;
        usable = ClockTableStartLine(kLightNmGhz / static_cast<float>(startWL), startLine);
        break;
    }
    }
    if (!usable)
        return 0.0f;

    float sum = 0.0f;
    for (int k = 0; k < CentreCount; ++k) {
        float f;
        if (kind == 0) {
            f = static_cast<float>((gridLine - k * 50.0) - static_cast<double>(offsetGhz));
            if (correct)
                f = (anchor2 - anchor1) * (f - static_cast<float>(doc.CorrFreq1)) /
                        static_cast<float>(doc.CorrFreq2 - doc.CorrFreq1) +
                    anchor1;
        } else if (kind == 1) {
            f = static_cast<float>(firstFreq - k * Fsr);
        } else {
            if (k > startLine)
                break; // the table has no line beyond its first
            f = static_cast<float>(doc.ClockTable[startLine - k]) / 1000.0f - offsetGhz;
        }
        // A frequency or an axis value that cannot be divided by ends the list.
        const int at = std::clamp(static_cast<int>(PeakPosition[k] + 0.5), 0, kSampleCapacity - 1);
        if (!(f > 0.0f) || !(SampleAxis[at] > 0.0f))
            break;
        PeakFrequency[k] = f;
        PeakWavelength[k] = kLightPmGhz / PeakFrequency[k];
        NominalFrequency[k] = kLightPmGhz / SampleAxis[at];
        if (k > 0) {
            // A spacing far from the FSR is a missed or a false fringe: the list ends
            // before it.
            const float s = NominalFrequency[k - 1] - NominalFrequency[k];
            if (s < 0.5 * Fsr || s > 1.5 * Fsr)
                break;
            sum += s;
        }
        ++ValidPeaks;
    }
    return sum;
}

// The clock-table line of the sweep's first fringe: the line just below the start
// frequency, moved by one when the first fringe lies more than half a line spacing
// from it. False when the table cannot give one (fewer than two lines, a zero line).
bool RUVize_Data::ClockTableStartLine(float f0, int &startLine) const {
    const RUVizeDoc &doc = *doc_;
    const int32_t *table = doc.ClockTable;
    const int n = std::min(doc.ClockCount, kMaxClockLines);
    if (n < 2)
        return false;
    const auto microns = [table](int index, float &value) {
        if (table[index] == 0)
            return false;
        value = kLightNmGhz / static_cast<float>(table[index]);
        return true;
    };

    int i;
    float h = 0.0f;
    float a, b;
    if (f0 >= static_cast<float>(table[n - 1] / 1000)) {
        i = n - 1;
        if (!microns(n - 2, a) || !microns(n - 1, b))
            return false;
        h = a - b;
    } else {
        int j = 0;
        while (j < n && !(static_cast<float>(table[j]) / 1000.0f > f0))
            ++j;
        if (j == n) {
            i = 0;
        } else if (j == 0) {
            i = 0;
            if (!microns(0, a) || !microns(1, b))
                return false;
            h = a - b;
        } else {
            i = j - 1;
            if (!microns(i, a) || !microns(j, b))
                return false;
            h = a - b;
        }
    }

    const float half = h * 1000000.0f * 0.5f;
    const float offsetGhz = static_cast<float>(doc.ClockOffset) / 1000.0f;
    const float lineGhz = static_cast<float>(table[i]) / 1000.0f - offsetGhz;
    if (lineGhz == 0.0f)
        return false;
    const float rel =
        kLightPmGhz / lineGhz - static_cast<float>(static_cast<int64_t>(settings_->StartWL) * 1000);
    const float p = PeakPosition[0] * SampleStep * 1000.0f;
    if (p - rel > half)
        --i;
    else if (rel - p > half)
        ++i;
    startLine = i < 0 ? 0 : std::min(i, n - 1);
    return true;
}

} // namespace lumavo
