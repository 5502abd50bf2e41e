// What the plot shows and how the mouse changes it: the shown wavelength and level ranges,
// the full view, one zoom rectangle and one pan drag per drawing, and the mapping from data
// to picture coordinates. Pure arithmetic; PlotPicture paints with it.
#pragma once

#include <span>

namespace kmrdemo {

enum PlotModeValue { kPlotNormal = 0, kPlotZoom = 1, kPlotPan = 2 };

struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
};

class PlotView {
public:
    int PlotMode = kPlotNormal;
    int ZoomCount = 0; // zoom rectangles completed since the last reset
    int PanCount = 0;  // pan drags completed since the last reset
    double ViewXMin = 0.0, ViewXMax = 0.0;
    double ViewYMin = 0.0, ViewYMax = 0.0;
    double PlotWidth = 1.0, PlotHeight = 1.0; // picture size in its drawing units

    // NormalPlot (and loading the window): back to the full view at the next drawing.
    void resetCounts();

    // Mouse down at p in the current mode: first zoom corner or pan start.
    void press(PlotPoint p);
    // Mouse up at p: completes a zoom rectangle (corners clamped to the picture and
    // ordered) or a pan drag. Returns false in normal mode, where nothing changes.
    bool release(PlotPoint p);

    // Steps of one drawing over the data: the full view when nothing was zoomed or panned,
    // else the zoom and pan completed since the last drawing. Returns false when there is
    // nothing to draw (no data or a wavelength range of zero width).
    bool update(std::span<const float> wavelength, std::span<const float> level);

    double toX(double wavelength) const { return (wavelength - ViewXMin) * sx_; }
    double toY(double level) const { return (ViewYMax - level) * sy_; }

    // The ordered rectangle of the last zoom and the pan points, for drawing and tests.
    PlotPoint zoomFirst() const { return zoomFirst_; }
    PlotPoint zoomSecond() const { return zoomSecond_; }

private:
    void fullView(std::span<const float> wavelength, std::span<const float> level);
    void zoomStep();
    void panStep();

    int zoomApplied_ = 0;
    int panApplied_ = 0;
    PlotPoint zoomFirst_, zoomSecond_;
    PlotPoint panStart_, panEnd_;
    double sx_ = 0.0, sy_ = 0.0;
};

} // namespace kmrdemo
