// The frequency clock's fringes: threshold segments, peak and valley search, and the
// centre of each fringe at half its height.
#include "base/scan_settings.h"
#include "data/half_crossings.h"
#include "data/ruvize_data.h"

#include <algorithm>

namespace lumavo {

// Fringe height and level drift along the sweep with the laser's power, so the clock is
// cut into segments of a few nm, each with its own thresholds (a fifth of its swing).
void RUVize_Data::SegmentClock(int clockCount) {
    const float d = Fsr > 180.0 ? 5.0f : Fsr > 120.0 ? 4.0f : 2.0f;
    const int64_t span = static_cast<int64_t>(settings_->StopWL) - settings_->StartWL;
    const float segments = static_cast<float>(span) / d;
    SegmentCount = segments < 1.0f                   ? 1
                   : segments >= float(kMaxSegments) ? kMaxSegments
                                                     : static_cast<int>(segments);

    const int length = clockCount / SegmentCount;
    // The last 200 samples are left out of the thresholds: the sweep's end is not clean.
    const int walked = clockCount > 250 ? clockCount - 200 : clockCount;
    float low = 65536.0f;
    float high = 0.0f;
    int k = 0;
    int boundary = length;
    const auto close = [&](int end) {
        SegmentEnd[k] = end;
        SegmentHeight[k] = (high - low) / 5.0f;
        SegmentLevel[k] = (low + high) / 5.0f;
        low = 65536.0f;
        high = 0.0f;
    };
    for (int i = 0; i < walked; ++i) {
        // Once all but the last segment are closed, the rest belongs to the last one.
        if (i > boundary && k < kMaxSegments - 1) {
            close(i);
            ++k;
            boundary += length;
        }
        const float s = ClockSamples[i];
        low = std::min(low, s);
        high = std::max(high, s);
    }
    close(walked);
    SegmentCount = std::min(k + 1, kMaxSegments);
}

void RUVize_Data::SearchFringes(int clockCount) {
    PeakCount = 0;
    ValleyCount = 0;
    bool seekingPeak = false;
    float lo = 65536.0f, hi = -65535.0f;
    int loAt = 0, hiAt = 0;
    int segment = 0;
    float height = SegmentHeight[0];
    float level = SegmentLevel[0];
    for (int i = 0; i < clockCount && PeakCount < kMaxFringes && ValleyCount < kMaxFringes; ++i) {
        if (i > SegmentEnd[segment] && segment < SegmentCount - 1) {
            ++segment;
            height = SegmentHeight[segment];
            level = SegmentLevel[segment];
        }
        const float s = ClockSamples[i];
        if (!seekingPeak) {
            if (s <= lo) {
                lo = hi = s;
                loAt = hiAt = i;
            } else if (s >= hi) {
                hi = s;
                hiAt = i;
                if (hi - lo > height) {
                    ValleyValue[ValleyCount] = lo;
                    ValleyIndex[ValleyCount] = loAt;
                    ++ValleyCount;
                    lo = hi = s;
                    loAt = hiAt = i;
                    seekingPeak = true;
                }
            }
        } else {
            if (s >= hi) {
                hi = lo = s;
                hiAt = loAt = i;
            } else if (s <= lo) {
                lo = s;
                loAt = i;
                if (hi - lo > height && hi > level) {
                    PeakValue[PeakCount] = hi;
                    PeakIndex[PeakCount] = hiAt;
                    ++PeakCount;
                    lo = hi = s;
                    loAt = hiAt = i;
                    seekingPeak = false;
                }
            }
        }
        // A fringe falling into the sweep's end still gets its closing valley.
        if (i == clockCount - 1 && PeakCount > 0 && ValleyCount < kMaxFringes &&
            PeakValue[PeakCount - 1] - s > height) {
            ValleyValue[ValleyCount] = s;
            ValleyIndex[ValleyCount] = i;
            ++ValleyCount;
        }
    }
    SearchLow = lo;
    SearchLowIndex = loAt;
    SearchHigh = hi;
    SearchHighIndex = hiAt;
}

void RUVize_Data::FindFringeCentres() {
    CentreCount = 0;
    for (int k = 0; k < PeakCount && k < ValleyCount - 1; ++k) {
        const int a = ValleyIndex[k];
        const int b = ValleyIndex[k + 1];
        if (PeakIndex[k] <= a || b < a)
            continue;
        const float p = PeakValue[k];
        const float half = p - (p - std::max(ValleyValue[k], ValleyValue[k + 1])) * 0.5f;
        float left, right;
        FindHalfCrossings(ClockSamples + a, b - a + 1, half, left, right);
        if (left > 0.0f && right > 0.0f)
            PeakPosition[CentreCount++] = static_cast<float>(a) + (left + right) / 2.0f;
    }
}

} // namespace lumavo
