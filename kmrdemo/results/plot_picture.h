// Picture1: the results window's plot. It keeps its own copy of the plotted spectrum
// (PlotPoints), so a zoom or pan redraws without touching the measurement's arrays, draws
// into an image that stays when the window is covered, and shows the rubber band on top.
#pragma once

#include "results/plot_view.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <span>
#include <vector>

namespace kmrdemo {

class PlotPicture : public QWidget {
    Q_OBJECT
public:
    explicit PlotPicture(QWidget *parent = nullptr);

    PlotView &view() { return view_; }
    const PlotView &view() const { return view_; }

    // Draws the spectrum as the plot state says: full view, or the view with the zoom and
    // pan completed since the last drawing applied. DataKind sets the trace colours.
    void PlotSpectrum(std::span<const float> wavelength, std::span<const float> level,
                      int dataKind);
    // Draws the last plotted spectrum again (a zoom, a pan, NormalPlot).
    void PlotSpectrum();

    // The three mode buttons: ZoomPlot, PanPlot and NormalPlot (which also returns to the
    // full view and redraws).
    void ZoomPlot();
    void PanPlot();
    void NormalPlot();

    // While it returns 1 (a stopped repeat run) a finished zoom or pan waits for the next
    // drawing instead of redrawing at once.
    void setRepeatStopSource(std::function<int()> repeatStop) {
        repeatStop_ = std::move(repeatStop);
    }

    const QImage &image() const { return canvas_; }
    // PlotPoints: the spectrum of the last drawing.
    std::span<const float> plotWavelength() const { return plotWavelength_; }
    std::span<const float> plotLevel() const { return plotLevel_; }
    int drawingCounter() const { return drawingCounter_; }

signals:
    // After every drawing that drew the grid: the ranges for DrawPlotLabels.
    void viewDrawn(double wavelengthStart, double wavelengthSpan, double levelTop,
                   double levelSpan);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();

    PlotView view_;
    std::vector<float> plotWavelength_, plotLevel_; // PlotPoints
    int dataKind_ = 0;
    int drawingCounter_ = 0;
    QImage canvas_;
    std::function<int()> repeatStop_;
    bool banding_ = false;
    QPoint bandStart_, bandEnd_;
};

} // namespace kmrdemo
