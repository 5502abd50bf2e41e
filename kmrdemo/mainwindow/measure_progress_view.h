// What the main window's progress bar shows while a sweep measurement runs: the core's
// expected sweep and transfer time against the time the scan has taken so far. State and
// arithmetic only; the bar paints it.
#pragma once

#include "measurement/measurement_result.h"

#include <string>

namespace kmrdemo {

class MeasureProgressView {
public:
    // A measurement starts: back to zero. The bar first appears with the scan's first
    // report, so a power reading (which makes none) never shows it; within a repeat run it
    // stays up from one measurement to the next.
    void begin();
    void update(const station::MeasurementProgress &progress);
    // The run is over: the bar goes.
    void end();

    bool shown() const { return shown_; }
    // 0..100; it stays below 100 until the data are in, as the core's fraction does.
    int percent() const;
    // "Sweep 0.5 s + transfer 0.3 s: 0.2 s elapsed", in the language in force (2 Chinese).
    std::string text(int languageMode) const;

private:
    bool shown_ = false;
    station::MeasurementProgress progress_;
};

} // namespace kmrdemo
