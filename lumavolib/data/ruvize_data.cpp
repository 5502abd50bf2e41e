/*
 * Binds the record to its module's partners, clears a data channel's counters before its blocks
 * are requested, and shows the boxes that the locked operations hand back. The operations that
 * read the settings, document or reporter go through the pointers Bind stores, so Bind has to come
 * first.
 */
#include "data/ruvize_data.h"

#include "base/reporter.h"
#include "data/data_texts.h"

#include <cstdio>

namespace lumavo {

RUVize_Data::RUVize_Data() = default;

void RUVize_Data::Bind(int slot, RUVizeDoc &doc, ScanSettings &settings, JobState &job,
                       const LibrarySettings &library, Reporter &reporter) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot = slot;
    doc_ = &doc;
    settings_ = &settings;
    job_ = &job;
    library_ = &library;
    reporter_ = &reporter;
}

void RUVize_Data::ResetChannel(int channel) {
    std::lock_guard<std::mutex> hold(lock_);
    switch (channel) {
    case kDataSign:
        SignDone = 0;
        SignSampleCount = 0;
        SignMax = -65536.0f;
        break;
    case kDataRef:
        // RefDone stays: a later single-channel clock scan still compensates with it.
        RefSampleCount = 0;
        RefMax = -65536.0f;
        break;
    case kDataTias:
        TiasDone = 0;
        TiasSampleCount = 0;
        TiasMax = -65536.0f;
        break;
    case kDataClock:
        ClockDone = 0;
        ClockSampleCount = 0;
        ClockMax = -65535.0f;
        break;
    // An unknown code resets only the clock's maximum; no count or done flag changes.
    default:
        ClockMax = -65535.0f;
        break;
    }
}

// Boxes are modal and may need the host's GUI thread, so they are shown only after the
// record's lock is released.
void RUVize_Data::ShowPendingBox(Box box, float measuredFsr, double calibrationFsr) {
    switch (box) {
    case Box::None:
        return;
    case Box::Ch1Saturated:
        reporter_->Error(kCh1SaturatedText);
        return;
    case Box::Ch2Saturated:
        reporter_->Error(kCh2SaturatedText);
        return;
    case Box::Ch3Saturated:
        reporter_->Error(kCh3SaturatedText);
        return;
    case Box::ClockSpacing: {
        // The format plus 96 characters leaves room for the two numbers. If a value prints wider
        // than that, snprintf cuts the text short instead of writing past the buffer.
        char text[sizeof kClockSpacingFormat + 96];
        std::snprintf(text, sizeof text, kClockSpacingFormat, static_cast<double>(measuredFsr),
                      calibrationFsr);
        // Runs on the caller's thread with no lock held, so the record stays readable while the
        // box is open.
        reporter_->Error(text);
        return;
    }
    }
}

} // namespace lumavo
