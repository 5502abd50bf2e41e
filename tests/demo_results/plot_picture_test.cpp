/*
 * Tests PlotPicture, the widget that draws a spectrum into an image and handles zoom and pan
 * through its PlotView. The tests cover trace colours chosen by data kind and drawing counter, and
 * the black frame, ticks and dotted grid. They check the viewDrawn signal that carries each axis's
 * start and span, mouse zoom and pan in their modes, and a zoom held back while a repeat run is
 * stopped. They also check that the trace is still drawn after very deep zooms. The colour helpers
 * store red in the low byte (0x00BBGGRR).
 */
#include "results/plot_painter.h"
#include "results/plot_picture.h"
#include "ui/win_color.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kmrdemo {
namespace {

struct PictureFixture : ::testing::Test {
    PlotPicture picture;
    std::vector<float> w, p;
    int repeatStop = 0;
    void SetUp() override {
        // A 401 x 201 widget gives 400 x 200 drawing units, so both frame edges at 400 and 200
        // fall inside the image.
        picture.resize(401, 201); // 400 x 200 drawing units
        // 401 points from 1500 to 1600 nm in steps of 0.25; the sine swings the level between
        // about -30 and -10, so the full view shows -31 to -9.
        for (int i = 0; i <= 400; ++i) {
            w.push_back(1500.0f + 0.25f * float(i));
            p.push_back(float(-20.0 + 10.0 * std::sin(i * 0.05)));
        }
        // The picture asks this lambda for the repeat stop state, so a test can change it by
        // setting `repeatStop`.
        picture.setRepeatStopSource([this] { return repeatStop; });
    }
    // Counts pixels whose low 24 bits equal the colour's.
    int countColour(QRgb colour) const {
        const QImage &img = picture.image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&picture, Qt::LeftButton, {}, from);
        QTest::mouseMove(&picture, to);
        QTest::mouseRelease(&picture, Qt::LeftButton, {}, to);
    }
};

TEST(TraceColours, AlternateByDataKindAndDrawingParity) {
    const struct {
        int kind;
        std::uint32_t even, odd;
    } cases[] = {{1, 0x0000FF, 0xFF00FF}, {2, 0x00FF00, 0xFFFF00}, {3, 0x0000FF, 0xFF0000}};
    for (const auto &c : cases) {
        EXPECT_EQ(traceWinColor(c.kind, 2), c.even) << c.kind;
        EXPECT_EQ(traceWinColor(c.kind, 7), c.odd) << c.kind;
    }
    // In this byte order 0xFF0000 is blue and 0x0000FF is red.
    EXPECT_EQ(fromWinColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(fromWinColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(toWinColor(QColor(0, 255, 255)), 0xFFFF00u);
}

TEST_F(PictureFixture, SuccessiveDrawingsAlternateColoursAndTheCounterWraps) {
    EXPECT_EQ(picture.objectName(), "Picture1");
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
    // Kind 3's odd colour 0xFF0000 is blue on screen.
    picture.PlotSpectrum(w, p, 3); // counter 1: odd
    EXPECT_GT(countColour(blue), 300);
    // No red pixel means the earlier image is fully replaced.
    EXPECT_EQ(countColour(red), 0);
    picture.PlotSpectrum(w, p, 3); // counter 2: even
    EXPECT_GT(countColour(red), 300);
    EXPECT_EQ(countColour(blue), 0);
    // After the tenth drawing the counter reads 0.
    for (int i = 3; i <= 10; ++i)
        picture.PlotSpectrum(w, p, 3);
    EXPECT_EQ(picture.drawingCounter(), 0);
}

TEST_F(PictureFixture, GridFrameAndTicksAreBlack) {
    picture.PlotSpectrum(w, p, 2);
    const QImage &img = picture.image();
    const QRgb black = qRgb(0, 0, 0);
    // Row 200 is the bottom edge of the frame.
    for (int x : {0, 100, 399})
        EXPECT_EQ(img.pixel(x, 200), black) << x; // bottom edge of the frame
    EXPECT_EQ(img.pixel(400, 100), black);        // right edge
    // A tick rises 5 units (200 / 40) from the bottom at every 20 units.
    EXPECT_EQ(img.pixel(20, 197), black);
    // At 5 units high, the tick does not reach row 190.
    EXPECT_NE(img.pixel(20, 190), black);
    // The dotted grid line at x = 40 is broken, not solid.
    int dark = 0;
    // A dotted line gives some black pixels but far from the 180 that a solid line would.
    for (int y = 10; y < 190; ++y)
        dark += img.pixel(40, y) == black;
    EXPECT_GT(dark, 20);
    EXPECT_LT(dark, 170);
}

TEST_F(PictureFixture, LabelsFollowEveryDrawing) {
    // Arguments are the wavelength start, the wavelength span, the top level and the level span:
    // 1500, 100, -9 and 22 for this data.
    QSignalSpy spy(&picture, &PlotPicture::viewDrawn);
    picture.PlotSpectrum(w, p, 3);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 1500.0);
    EXPECT_DOUBLE_EQ(spy[0][1].toDouble(), 100.0);
    EXPECT_NEAR(spy[0][2].toDouble(), -9.0, 1e-3);
    EXPECT_NEAR(spy[0][3].toDouble(), 22.0, 1e-3);
}

TEST_F(PictureFixture, MouseZoomsOnlyInZoomModeAndRedrawsAtOnce) {
    picture.PlotSpectrum(w, p, 3);
    EXPECT_FALSE(picture.isEnabled()); // normal mode takes no mouse input
    picture.ZoomPlot();
    EXPECT_TRUE(picture.isEnabled());
    EXPECT_EQ(picture.cursor().shape(), Qt::CrossCursor);
    // Columns 100 to 300 of 400 cover a quarter to three quarters of 1500 to 1600 nm, which is
    // 1525 to 1575. The redraw happens straight away, so the counter moves to 2.
    drag({300, 150}, {100, 50}); // dragged up and left
    EXPECT_EQ(picture.view().ZoomCount, 1);
    EXPECT_NEAR(picture.view().ViewXMin, 1525.0, 1e-6);
    EXPECT_NEAR(picture.view().ViewXMax, 1575.0, 1e-6);
    EXPECT_EQ(picture.drawingCounter(), 2);

    // Back to the full view, with the zoom count cleared and the mouse disabled.
    picture.NormalPlot();
    EXPECT_FALSE(picture.isEnabled());
    EXPECT_NEAR(picture.view().ViewXMin, 1500.0, 1e-6);
    EXPECT_EQ(picture.view().ZoomCount, 0);
}

TEST_F(PictureFixture, AStoppedRepeatRunHoldsTheZoomUntilTheNextDrawing) {
    picture.PlotSpectrum(w, p, 3);
    picture.ZoomPlot();
    // With a stopped repeat run the release does not redraw. The counter stays at 1 and the view
    // stays put, and the red rectangle is still shown.
    repeatStop = 1;
    drag({100, 50}, {300, 150});
    EXPECT_EQ(picture.drawingCounter(), 1);
    EXPECT_NEAR(picture.view().ViewXMin, 1500.0, 1e-6);
    EXPECT_GT(countColour(qRgb(255, 0, 0)), 300); // the red rectangle stays shown
    // The next drawing applies the rectangle that was held back.
    picture.PlotSpectrum(w, p, 3);
    EXPECT_NEAR(picture.view().ViewXMin, 1525.0, 1e-6);
}

TEST_F(PictureFixture, PanDragsTheContentWithItsOwnCursor) {
    picture.PlotSpectrum(w, p, 3);
    picture.PanPlot();
    EXPECT_EQ(picture.cursor().shape(), Qt::OpenHandCursor);
    // The hand closes while the button is down and opens again on release.
    QTest::mousePress(&picture, Qt::LeftButton, {}, {200, 100});
    EXPECT_EQ(picture.cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, {240, 100});
    EXPECT_EQ(picture.cursor().shape(), Qt::OpenHandCursor);
    // Moving 40 of 400 units right shifts the view 10 nm, so it starts at 1490.
    EXPECT_NEAR(picture.view().ViewXMin, 1490.0, 1e-6);
}

TEST_F(PictureFixture, DeepZoomStillDrawsTheTraceThroughThePicture) {
    // Zoom 100x per step onto the trace, five times: the segments' far ends lie up to
    // 1e10 units outside the picture and must be clipped, not handed to the painter.
    picture.PlotSpectrum(w, p, 3);
    picture.ZoomPlot();
    // Returns the trace pixel, in either drawing colour, nearest the centre by horizontal plus
    // vertical distance, or (-1, -1) if there is none.
    auto traceNearCentre = [&]() -> QPoint {
        const QImage &img = picture.image();
        QPoint best(-1, -1);
        for (int y = 1; y < 200; ++y)
            for (int x = 1; x < 400; ++x) {
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                if ((c == 0xFF0000 || c == 0x0000FF) &&
                    (best.x() < 0 || std::abs(x - 200) + std::abs(y - 100) <
                                         std::abs(best.x() - 200) + std::abs(best.y() - 100)))
                    best = {x, y};
            }
        return best;
    };
    for (int step = 0; step < 5; ++step) {
        const QPoint c = traceNearCentre();
        ASSERT_GE(c.x(), 0) << "no trace after " << step << " zooms";
        // A 4 x 2 unit rectangle in a 400 x 200 picture zooms 100 times along each axis.
        drag(c - QPoint(2, 1), c + QPoint(2, 1));
    }
    EXPECT_GE(traceNearCentre().x(), 0);
    // Five 100x zooms take the 100 nm span down to 1e-8 nm.
    EXPECT_LT(picture.view().ViewXMax - picture.view().ViewXMin, 1e-7);
}

} // namespace
} // namespace kmrdemo
