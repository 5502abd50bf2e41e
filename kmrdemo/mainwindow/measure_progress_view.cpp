#include "mainwindow/measure_progress_view.h"

#include "text/number_text.h"

#include <algorithm>
#include <cmath>

namespace kmrdemo {

namespace {

struct ProgressTexts {
    const char *starting;
    const char *sweep;    // then the expected sweep time
    const char *transfer; // then the expected transfer time, left out when there is none
    const char *elapsed;  // then the time taken so far
    const char *elapsedAfter;
};

constexpr ProgressTexts kEnglish = {"Starting the scan", "Sweep ", " + transfer ", ": ",
                                    " elapsed"};
constexpr ProgressTexts kChinese = {"正在启动扫描", "扫描 ", " + 传输 ", "：已用 ", ""};

std::string seconds(double ms) {
    const double s = std::isfinite(ms) ? std::max(0.0, ms) / 1000.0 : 0.0;
    return station::formatFixed(s, 1) + " s";
}

} // namespace

void MeasureProgressView::begin() {
    progress_ = {};
}

void MeasureProgressView::update(const station::MeasurementProgress &progress) {
    progress_ = progress;
    shown_ = true;
}

void MeasureProgressView::end() {
    progress_ = {};
    shown_ = false;
}

int MeasureProgressView::percent() const {
    const double f = progress_.fraction;
    if (!std::isfinite(f))
        return 0;
    return static_cast<int>(std::floor(std::clamp(f, 0.0, 1.0) * 100.0));
}

std::string MeasureProgressView::text(int languageMode) const {
    const ProgressTexts &t = languageMode == 2 ? kChinese : kEnglish;
    if (progress_.stage == station::MeasurementProgress::Stage::Starting)
        return t.starting;
    std::string s = t.sweep + seconds(progress_.expectedSweepMs);
    // The align scan's data are not counted in the estimate: no transfer time to show.
    if (progress_.expectedTransferMs > 0.0)
        s += t.transfer + seconds(progress_.expectedTransferMs);
    return s + t.elapsed + seconds(progress_.elapsedMs) + t.elapsedAfter;
}

} // namespace kmrdemo
