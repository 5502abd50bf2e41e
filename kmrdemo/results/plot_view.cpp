#include "results/plot_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kmrdemo {

void PlotView::resetCounts() {
    ZoomCount = PanCount = 0;
    zoomApplied_ = panApplied_ = 0;
}

void PlotView::press(PlotPoint p) {
    if (PlotMode == kPlotZoom)
        zoomFirst_ = p;
    else if (PlotMode == kPlotPan)
        panStart_ = p;
}

bool PlotView::release(PlotPoint p) {
    if (PlotMode == kPlotZoom) {
        ++ZoomCount;
        zoomSecond_ = p;
        for (PlotPoint *c : {&zoomFirst_, &zoomSecond_}) {
            c->x = std::clamp(c->x, 0.0, PlotWidth);
            c->y = std::clamp(c->y, 0.0, PlotHeight);
        }
        if (zoomFirst_.x > zoomSecond_.x)
            std::swap(zoomFirst_.x, zoomSecond_.x);
        if (zoomFirst_.y > zoomSecond_.y)
            std::swap(zoomFirst_.y, zoomSecond_.y);
        return true;
    }
    if (PlotMode == kPlotPan) {
        ++PanCount;
        panEnd_ = p;
        return true;
    }
    return false;
}

void PlotView::fullView(std::span<const float> wavelength, std::span<const float> level) {
    ViewXMin = wavelength.front();
    ViewXMax = wavelength.back();
    // Points that are not numbers take no part in the level range.
    double lo = INFINITY, hi = -INFINITY;
    for (float v : level) {
        if (!std::isfinite(v))
            continue;
        lo = std::min<double>(lo, v);
        hi = std::max<double>(hi, v);
    }
    if (lo > hi)
        lo = hi = 0.0;
    // Widened by 1 at both ends while not zoomed: the full view is the only view that is
    // made from the data, so the widening is applied here once, and a pan keeps the span.
    ViewYMin = lo - 1.0;
    ViewYMax = hi + 1.0;
}

void PlotView::zoomStep() {
    // A click without a drag has no area: it leaves the view as it is.
    if (zoomFirst_.x == zoomSecond_.x || zoomFirst_.y == zoomSecond_.y)
        return;
    const double xSpan = ViewXMax - ViewXMin;
    const double ySpan = ViewYMax - ViewYMin;
    const double x0 = ViewXMin, yTop = ViewYMax;
    ViewXMin = x0 + zoomFirst_.x * xSpan / PlotWidth;
    ViewXMax = x0 + zoomSecond_.x * xSpan / PlotWidth;
    ViewYMax = yTop - zoomFirst_.y * ySpan / PlotHeight;
    ViewYMin = yTop - zoomSecond_.y * ySpan / PlotHeight;
}

void PlotView::panStep() {
    const double dx = panEnd_.x - panStart_.x;
    const double dy = panEnd_.y - panStart_.y;
    const double xShift = -dx * (ViewXMax - ViewXMin) / PlotWidth;
    const double yShift = dy * (ViewYMax - ViewYMin) / PlotHeight;
    ViewXMin += xShift;
    ViewXMax += xShift;
    ViewYMin += yShift;
    ViewYMax += yShift;
}

bool PlotView::update(std::span<const float> wavelength, std::span<const float> level) {
    const std::size_t n = std::min(wavelength.size(), level.size());
    if (ZoomCount == 0 && PanCount == 0) {
        if (n == 0)
            return false;
        fullView(wavelength.first(n), level.first(n));
    }
    // Steps completed while drawing was held off (a stopped repeat run) are taken
    // together: the latest rectangle or drag applies once, and later ones apply again.
    if (ZoomCount != zoomApplied_) {
        zoomStep();
        zoomApplied_ = ZoomCount;
    }
    if (PanCount != panApplied_) {
        panStep();
        panApplied_ = PanCount;
    }
    const double xSpan = ViewXMax - ViewXMin;
    const double ySpan = ViewYMax - ViewYMin;
    if (n == 0 || xSpan == 0.0 || !std::isfinite(xSpan) || ySpan == 0.0 || !std::isfinite(ySpan))
        return false;
    sx_ = PlotWidth / xSpan;
    sy_ = PlotHeight / ySpan;
    return true;
}

} // namespace kmrdemo
