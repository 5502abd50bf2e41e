/*
 * Draws the plot's frame, grid, ticks and trace onto whatever QPainter the caller hands in, in
 * picture units where y grows downward. traceWinColor picks the trace colour from the data kind
 * and the drawing counter. drawTrace maps each point through a PlotView whose update has already
 * set its ranges and scale, clips every segment with clipSegment, and hands all surviving segments
 * to the painter in one call.
 */
#include "results/plot_painter.h"

#include "ui/win_color.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kmrdemo {

std::uint32_t traceWinColor(int dataKind, int drawingCounter) {
    // The counter's parity picks within the pair: an even count gives the first colour and an odd
    // count the second. Any data kind other than 1 to 3 is black.
    const bool even = drawingCounter % 2 == 0;
    switch (dataKind) {
    case 1:
        return even ? wincolor::kRed : wincolor::kMagenta;
    case 2:
        return even ? wincolor::kGreen : wincolor::kCyan;
    case 3:
        return even ? wincolor::kRed : wincolor::kBlue;
    default:
        return wincolor::kBlack;
    }
}

void DrawPlotGrid(QPainter &painter, double width, double height) {
    const QColor black = fromWinColor(wincolor::kBlack);
    painter.setPen(QPen(black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, width, height));

    painter.setPen(QPen(black, 1, Qt::DotLine));
    // Eleven dotted lines each way at i*width/10 and i*height/10; the first and last lie on the
    // frame.
    for (int i = 0; i <= 10; ++i) {
        const double x = i * width / 10, y = i * height / 10;
        painter.drawLine(QLineF(x, 0, x, height));
        painter.drawLine(QLineF(0, y, width, y));
    }

    // Ticks are a fortieth of the height long. The 21 bottom ticks fall at half the grid spacing,
    // and the 11 left ticks sit on the horizontal grid lines.
    const double tick = height / 40;
    painter.setPen(QPen(black, 1, Qt::SolidLine));
    for (int i = 0; i <= 20; ++i) {
        const double x = i * width / 20;
        painter.drawLine(QLineF(x, height, x, height - tick));
    }
    for (int i = 0; i <= 10; ++i) {
        const double y = i * height / 10;
        painter.drawLine(QLineF(0, y, tick, y));
    }
}

namespace {

// Liang-Barsky: clips the segment to the box; false when nothing of it is inside.
bool clipSegment(double &x0, double &y0, double &x1, double &y1, double xmin, double ymin,
                 double xmax, double ymax) {
    // A point of the segment is start + t*(end - start). t0 and t1 bound the part inside the box
    // and begin as the whole segment.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        // A zero p means the segment runs parallel to that edge. It is wholly outside when its
        // start lies outside that edge; otherwise that edge never cuts it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p enters through the edge and raises t0, and a positive p leaves and lowers
        // t1. For example, x0 = -10, x1 = 10 and xmin = 0 give p = -20, q = -10 and t = 0.5, so
        // the start moves to x = 0.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The end point is computed first, because it needs the unclipped x0 and y0 that the next two
    // lines overwrite.
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = x0 + t0 * dx;
    y0 = y0 + t0 * dy;
    return true;
}

} // namespace

void drawTrace(QPainter &painter, const PlotView &view, std::span<const float> wavelength,
               std::span<const float> level, const QColor &color) {
    const std::size_t n = std::min(wavelength.size(), level.size());
    if (n < 2)
        return;
    const double margin = 2.0;
    const double xmin = -margin, ymin = -margin;
    const double xmax = view.PlotWidth + margin, ymax = view.PlotHeight + margin;
    std::vector<QLineF> lines;
    lines.reserve(n - 1);
    // px and py carry the previous mapped point. They are updated before the finiteness test, so a
    // point that is not a number drops only the two segments touching it.
    double px = view.toX(wavelength[0]), py = view.toY(level[0]);
    for (std::size_t i = 1; i < n; ++i) {
        const double x = view.toX(wavelength[i]), y = view.toY(level[i]);
        double x0 = px, y0 = py, x1 = x, y1 = y;
        px = x;
        py = y;
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            continue;
        if (clipSegment(x0, y0, x1, y1, xmin, ymin, xmax, ymax))
            lines.emplace_back(x0, y0, x1, y1);
    }
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    painter.drawLines(lines.data(), int(lines.size()));
}

} // namespace kmrdemo
