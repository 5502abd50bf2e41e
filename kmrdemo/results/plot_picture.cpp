/*
 * Implements the plot widget, which takes copies of the spectrum in, draws into a cached image,
 * and changes its PlotView between drawings through mouse zoom and pan. Each PlotSpectrum call
 * advances the colour counter and calls render. render sizes the canvas, lets the view work out
 * its ranges, paints the grid and trace, and emits viewDrawn with the shown ranges. paintEvent
 * only copies the canvas and lays the rubber band over it. Presses and releases feed the view, and
 * a finished zoom or pan redraws at once unless the repeat-stop hook returns 1.
 */
#include "results/plot_picture.h"

#include "results/plot_painter.h"
#include "ui/win_color.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kmrdemo {

PlotPicture::PlotPicture(QWidget *parent) : QWidget(parent) {
    setObjectName("Picture1");
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse input only in zoom or pan mode.
    setEnabled(false);
}

void PlotPicture::PlotSpectrum(std::span<const float> wavelength, std::span<const float> level,
                               int dataKind) {
    // Only the common length is copied, so when the arrays differ in length the longer one's tail
    // is dropped.
    const std::size_t n = std::min(wavelength.size(), level.size());
    plotWavelength_.assign(wavelength.begin(), wavelength.begin() + std::ptrdiff_t(n));
    plotLevel_.assign(level.begin(), level.begin() + std::ptrdiff_t(n));
    dataKind_ = dataKind;
    PlotSpectrum();
}

void PlotPicture::PlotSpectrum() {
    // Successive drawings alternate colours; the counter runs 1..10.
    ++drawingCounter_;
    render();
    // The reset comes after render, so drawing 10 (even colour) is followed by drawing 1 (odd
    // colour), and the alternation holds across the wrap.
    if (drawingCounter_ >= 10)
        drawingCounter_ = 0;
}

void PlotPicture::render() {
    // A new image is made only when the size changes. expandedTo keeps a zero-sized widget from
    // producing a null image.
    if (canvas_.size() != size())
        canvas_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas_.fill(Qt::white);
    // The span is one less than the image size, so the frame's far side lands on the last pixel,
    // for example x = 399 in a 400-wide image. The minimum of 1 keeps the view's divisions finite.
    view_.PlotWidth = std::max(1, canvas_.width() - 1);
    view_.PlotHeight = std::max(1, canvas_.height() - 1);
    // When update returns false (no points, or a zero or non-finite span), the canvas stays plain
    // white and no viewDrawn is sent, so the labels keep their earlier texts.
    if (view_.update(plotWavelength_, plotLevel_)) {
        QPainter painter(&canvas_);
        DrawPlotGrid(painter, view_.PlotWidth, view_.PlotHeight);
        drawTrace(painter, view_, plotWavelength_, plotLevel_,
                  fromWinColor(traceWinColor(dataKind_, drawingCounter_)));
        painter.end();
        // The arguments follow the order plotLabelTexts takes: wavelength start, wavelength width,
        // top level, level height.
        emit viewDrawn(view_.ViewXMin, view_.ViewXMax - view_.ViewXMin, view_.ViewYMax,
                       view_.ViewYMax - view_.ViewYMin);
    }
    update();
}

void PlotPicture::ZoomPlot() {
    setEnabled(true);
    setCursor(Qt::CrossCursor);
    view_.PlotMode = kPlotZoom;
}

void PlotPicture::PanPlot() {
    setEnabled(true);
    setCursor(Qt::OpenHandCursor);
    view_.PlotMode = kPlotPan;
}

void PlotPicture::NormalPlot() {
    setEnabled(false);
    setCursor(Qt::ArrowCursor);
    view_.PlotMode = kPlotNormal;
    view_.resetCounts();
    PlotSpectrum();
}

void PlotPicture::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, canvas_);
    if (banding_) {
        painter.setPen(QPen(fromWinColor(wincolor::kRed), 2, Qt::SolidLine));
        // The band is drawn in widget coordinates over the copied image, so moving it needs only a
        // repaint, not a new render.
        painter.drawRect(QRect(bandStart_, bandEnd_).normalized());
    }
}

void PlotPicture::resizeEvent(QResizeEvent *) {
    // Same drawing at the new size: no new colour, no zoom or pan step.
    render();
}

void PlotPicture::mousePressEvent(QMouseEvent *event) {
    // The right button opens the plot's menu; it neither zooms nor pans.
    if (event->button() == Qt::RightButton) {
        // Ignoring the press passes it on to the parent widget.
        event->ignore();
        return;
    }
    const QPointF p = event->position();
    // The press is recorded for any button other than the right one; only the rubber band requires
    // the left button.
    view_.press({p.x(), p.y()});
    if (view_.PlotMode == kPlotZoom && event->button() == Qt::LeftButton) {
        bandStart_ = bandEnd_ = p.toPoint();
        banding_ = true;
    } else if (view_.PlotMode == kPlotPan) {
        setCursor(Qt::ClosedHandCursor);
    }
}

void PlotPicture::mouseMoveEvent(QMouseEvent *event) {
    if (view_.PlotMode == kPlotZoom && banding_ && (event->buttons() & Qt::LeftButton)) {
        bandEnd_ = event->position().toPoint();
        update();
    }
}

void PlotPicture::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    const QPointF p = event->position();
    const int mode = view_.PlotMode;
    if (!view_.release({p.x(), p.y()}))
        return;
    if (mode == kPlotZoom) {
        banding_ = false;
        // The final, clamped rectangle stays on the picture until the next drawing.
        QPainter painter(&canvas_);
        painter.setPen(QPen(fromWinColor(wincolor::kRed), 2, Qt::SolidLine));
        // These corners are the ones release clamped to the picture and ordered, so they can
        // differ from the band when the drag went past the picture.
        const PlotPoint a = view_.zoomFirst(), b = view_.zoomSecond();
        painter.drawRect(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)));
        painter.end();
        update();
    } else {
        setCursor(Qt::OpenHandCursor);
    }
    // With no hook set, the redraw always happens. While the hook returns 1, the counts wait, and
    // PlotView::update applies them at the next drawing.
    if (!(repeatStop_ && repeatStop_() == 1))
        PlotSpectrum();
}

} // namespace kmrdemo
