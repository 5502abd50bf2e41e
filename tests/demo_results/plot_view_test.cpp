/*
 * Tests PlotView, the model behind the picture. It maps wavelengths and levels to picture units
 * and treats zoom and pan as a press and a release that take effect at the next update. The
 * fixture uses a 1000 x 500 picture and data from 1500 to 1600 nm, with a -40 dip and a -10 peak
 * on a -25 level. Helpers perform a full press, release and update cycle. The file also covers the
 * tick label texts and the plot title.
 */
#include "results/plot_labels.h"
#include "results/plot_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace kmrdemo {
namespace {

// 1000 x 500 picture over 1500..1600 nm, levels -40..-10 (shown -41..-9 in full view).
struct PlotFixture : ::testing::Test {
    std::vector<float> w, p;
    PlotView view;
    void SetUp() override {
        for (int i = 0; i <= 1000; ++i) {
            w.push_back(1500.0f + 0.1f * float(i));
            p.push_back(i == 300 ? -40.0f : (i == 700 ? -10.0f : -25.0f));
        }
        view.PlotWidth = 1000;
        view.PlotHeight = 500;
        ASSERT_TRUE(view.update(w, p));
    }
    // release returns true when it accepts a step, and update then applies it to the view.
    void zoom(PlotPoint from, PlotPoint to) {
        view.PlotMode = kPlotZoom;
        view.press(from);
        ASSERT_TRUE(view.release(to));
        ASSERT_TRUE(view.update(w, p));
    }
    void pan(PlotPoint from, PlotPoint to) {
        view.PlotMode = kPlotPan;
        view.press(from);
        ASSERT_TRUE(view.release(to));
        ASSERT_TRUE(view.update(w, p));
    }
};

// All four view limits are compared within 1e-6.
void expectView(const PlotView &v, double x0, double x1, double y0, double y1) {
    EXPECT_NEAR(v.ViewXMin, x0, 1e-6);
    EXPECT_NEAR(v.ViewXMax, x1, 1e-6);
    EXPECT_NEAR(v.ViewYMin, y0, 1e-6);
    EXPECT_NEAR(v.ViewYMax, y1, 1e-6);
}

TEST_F(PlotFixture, FullViewCoversTheDataWithTheLevelsWidenedByOne) {
    expectView(view, 1500.0, 1600.0, -41.0, -9.0);
    // 1550 nm is the middle of the span, so it maps to x = 500. The top level -9 maps to y = 0 and
    // the bottom level -41 to y = 500.
    EXPECT_NEAR(view.toX(1550.0), 500.0, 1e-3);
    EXPECT_NEAR(view.toY(-9.0), 0.0, 1e-9);
    EXPECT_NEAR(view.toY(-41.0), 500.0, 1e-9);
}

TEST_F(PlotFixture, ZoomRectangleGivesTheSameViewWhicheverWayItIsDragged) {
    // Middle half of the picture: 1525..1575 nm, levels -33..-17.
    const PlotPoint tl{250, 125}, br{750, 375}, tr{750, 125}, bl{250, 375};
    const std::pair<PlotPoint, PlotPoint> drags[] = {{tl, br}, {br, tl}, {tr, bl}, {bl, tr}};
    for (const auto &[from, to] : drags) {
        // The swaps start every drag from the full view: `fresh` keeps the original view, and the
        // second swap puts it back.
        PlotView fresh = view;
        std::swap(fresh, view);
        zoom(from, to);
        expectView(view, 1525.0, 1575.0, -33.0, -17.0);
        std::swap(fresh, view);
    }
}

TEST_F(PlotFixture, ZoomReleasedOutsideThePictureIsClampedToItsEdges) {
    // The release point (1400, 900) is clamped to (1000, 500). x from 500 to 1000 gives 1550 to
    // 1600 nm, and y from 250 to 500 gives -25 to -41.
    zoom({500, 250}, {1400, 900});
    expectView(view, 1550.0, 1600.0, -41.0, -25.0);
    // The start point (-30, -30) is clamped to (0, 0).
    zoom({-30, -30}, {500, 250}); // the new view's top-left quarter
    expectView(view, 1550.0, 1575.0, -33.0, -25.0);
}

TEST_F(PlotFixture, ZoomsStackAndAreNoLongerWidened) {
    // A zoom over the whole picture keeps -41 to -9 and does not widen it to -42 to -8.
    zoom({0, 0}, {1000, 500});
    expectView(view, 1500.0, 1600.0, -41.0, -9.0);
    ASSERT_TRUE(view.update(w, p)); // a later drawing keeps the zoomed view as it is
    expectView(view, 1500.0, 1600.0, -41.0, -9.0);
}

TEST_F(PlotFixture, PanMovesTheContentWithThePointer) {
    // The pointer moves +100 x and -50 y. 100 of 1000 units is 10 nm and 50 of 500 units is 3.2
    // levels, so the view becomes 1490 to 1590 and -44.2 to -12.2.
    const double x = view.toX(1550.0), y = view.toY(-25.0);
    pan({400, 200}, {500, 150});
    EXPECT_NEAR(view.toX(1550.0), x + 100, 1e-6);
    EXPECT_NEAR(view.toY(-25.0), y - 50, 1e-6);
    expectView(view, 1490.0, 1590.0, -44.2, -12.2);
}

TEST_F(PlotFixture, PannedViewKeepsItsSpanOverLaterDrawings) {
    // Later updates keep the panned spans of 32 levels and 100 nm rather than fitting the data
    // again.
    pan({0, 0}, {10, 10});
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(view.update(w, p));
    EXPECT_NEAR(view.ViewYMax - view.ViewYMin, 32.0, 1e-9);
    EXPECT_NEAR(view.ViewXMax - view.ViewXMin, 100.0, 1e-9);
}

TEST_F(PlotFixture, NormalPlotReturnsToTheFullView) {
    zoom({100, 100}, {300, 200});
    pan({0, 0}, {50, 50});
    // Clearing the counts makes the next update fit the data again.
    view.resetCounts();
    ASSERT_TRUE(view.update(w, p));
    expectView(view, 1500.0, 1600.0, -41.0, -9.0);
}

TEST_F(PlotFixture, StepsHeldOffUntilTheNextDrawingStillApply) {
    // Two rectangles while drawing is held off: the later one applies at the next drawing,
    // and zooming keeps working afterwards.
    view.PlotMode = kPlotZoom;
    // Two rectangles with no update between them: only the later one applies.
    view.press({0, 0});
    view.release({100, 100});
    view.press({250, 125});
    view.release({750, 375});
    ASSERT_TRUE(view.update(w, p));
    expectView(view, 1525.0, 1575.0, -33.0, -17.0);
    // The top-left quarter of 1525 to 1575 and -33 to -17.
    zoom({0, 0}, {500, 250});
    expectView(view, 1525.0, 1550.0, -25.0, -17.0);
}

TEST_F(PlotFixture, AClickWithoutDragLeavesTheView) {
    // The helper's release is still accepted, but a zero-size rectangle does not change the view.
    zoom({300, 300}, {300, 300});
    expectView(view, 1500.0, 1600.0, -41.0, -9.0);
}

TEST_F(PlotFixture, NormalModeIgnoresTheMouse) {
    view.PlotMode = kPlotNormal;
    view.press({0, 0});
    // In normal mode release refuses the step and both counts stay at zero.
    EXPECT_FALSE(view.release({500, 250}));
    EXPECT_EQ(view.ZoomCount + view.PanCount, 0);
}

TEST(PlotViewData, NothingToDrawWithoutAWavelengthSpan) {
    PlotView view;
    std::vector<float> none;
    // With no data, or with all wavelengths equal, there is no span to map, so update returns
    // false.
    EXPECT_FALSE(view.update(none, none));
    std::vector<float> w = {1550.0f, 1550.0f}, p = {-3.0f, -4.0f};
    EXPECT_FALSE(view.update(w, p));
}

TEST(PlotLabelTexts, TicksUnderEachGridLine) {
    // Arguments are the wavelength start, the wavelength span, the top level and the level span.
    // Tick i is start + span·i/10 with one decimal, and level i is top - span·i/10 with three
    // decimals: -9 - 3.2 = -12.200.
    const PlotLabelTexts t = plotLabelTexts(1500.0, 100.0, -9.0, 32.0);
    EXPECT_EQ(t.wavelength[0], "1500.0");
    EXPECT_EQ(t.wavelength[5], "1550.0");
    EXPECT_EQ(t.wavelength[10], "1600.0");
    EXPECT_EQ(t.level[0], "-9.000");
    EXPECT_EQ(t.level[1], "-12.200");
    EXPECT_EQ(t.level[10], "-41.000");
    // The title shows the channel index plus one.
    EXPECT_EQ(plotTitle(1), "Channel #2");
}

} // namespace
} // namespace kmrdemo
