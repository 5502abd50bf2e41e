// Drawing of the plot onto any QPainter: frame, dotted grid and ticks, and the trace in
// the colour of the data kind and drawing.
#pragma once

#include "results/plot_view.h"

#include <QColor>
#include <cstdint>
#include <span>

class QPainter;

namespace kmrdemo {

// DataKind: 1 laser power spectrum, 2 background, 3 device spectrum. Successive drawings
// alternate between two colours by the parity of the drawing counter.
std::uint32_t traceWinColor(int dataKind, int drawingCounter);

// Frame, 10 x 10 dotted grid, 21 ticks rising from the bottom and 11 reaching in from the
// left, all in black over a picture of width x height drawing units.
void DrawPlotGrid(QPainter &painter, double width, double height);

// Straight segments between consecutive points through the view's mapping; segments are
// clipped to the picture (with a margin) before they reach the painter, so a deep zoom
// cannot hand it coordinates far beyond the picture.
void drawTrace(QPainter &painter, const PlotView &view, std::span<const float> wavelength,
               std::span<const float> level, const QColor &color);

} // namespace kmrdemo
