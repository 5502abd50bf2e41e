#include "results/uc_label_rotate.h"
#include "ui/win_color.h"

#include <QImage>
#include <gtest/gtest.h>

namespace kmrdemo {
namespace {

// Where the ink is on a rendered label: its bounding box and its centre of mass.
struct Ink {
    QRect box;
    double cx = 0, cy = 0;
};

Ink inkOf(const QImage &img, QRgb background) {
    Ink ink;
    double n = 0;
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) > qGray(background) - 60)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            ink.cx += x;
            ink.cy += y;
            ++n;
        }
    if (n > 0) {
        ink.cx /= n;
        ink.cy /= n;
        ink.box = QRect(QPoint(x0, y0), QPoint(x1, y1));
    }
    return ink;
}

struct LabelFixture : ::testing::Test {
    ucLabelRotate label;
    void SetUp() override {
        label.setBackColor(wincolor::kWhite);
        QFont f("Arial");
        f.setPointSize(12);
        label.setFont(f);
        label.resize(240, 240);
    }
    Ink render() { return inkOf(label.grab().toImage(), qRgb(255, 255, 255)); }
};

TEST_F(LabelFixture, UprightAtZeroDegreesAndCentred) {
    // Heavy letters first, a light tail: the start of the text holds most of the ink.
    label.SetCaptionAndAngleDeg("MMMM....", 0.0f);
    const Ink ink = render();
    ASSERT_TRUE(ink.box.isValid());
    EXPECT_GT(ink.box.width(), 2 * ink.box.height());
    EXPECT_NEAR(ink.box.center().x(), 120, 6);
    EXPECT_NEAR(ink.box.center().y(), 120, 8);
    EXPECT_LT(ink.cx, ink.box.center().x()); // reads left to right
}

TEST_F(LabelFixture, At270DegreesReadsFromBottomToTop) {
    label.SetCaptionAndAngleDeg("MMMM....", 270.0f);
    const Ink ink = render();
    ASSERT_TRUE(ink.box.isValid());
    EXPECT_GT(ink.box.height(), 2 * ink.box.width());
    EXPECT_NEAR(ink.box.center().y(), 120, 6);
    EXPECT_GT(ink.cy, ink.box.center().y()); // the start of the text is at the bottom
}

TEST_F(LabelFixture, ATallNarrowLabelShowsTheWholeTurnedCaption) {
    // The axis title: narrow and tall, turned to 270; the caption must not be cut.
    label.resize(40, 300);
    label.SetCaptionAndAngleDeg(" Insertion Loss (dB) ", 270.0f);
    const Ink tall = render();
    label.resize(300, 40);
    label.SetCaptionAndAngleDeg(" Insertion Loss (dB) ", 0.0f);
    const Ink wide = render();
    ASSERT_TRUE(tall.box.isValid() && wide.box.isValid());
    EXPECT_NEAR(tall.box.height(), wide.box.width(), 4);
    EXPECT_GT(tall.box.top(), 0);
    EXPECT_LT(tall.box.bottom(), 299);
}

TEST_F(LabelFixture, FontSizeSetsTheTextSizeOnScreen) {
    label.SetCaptionAndAngleDeg("MMMM", 0.0f);
    const int small = render().box.width();
    QFont f = label.Font();
    f.setPointSize(24);
    label.setFont(f); // redraws by itself
    const int large = render().box.width();
    EXPECT_NEAR(double(large) / small, 2.0, 0.25);
}

TEST_F(LabelFixture, PropertiesKeepTheirValues) {
    label.setCaption("abc");
    label.setAngleDeg(45.5f);
    label.setBackColor(0xC0FFC0);
    EXPECT_EQ(label.Caption(), "abc");
    EXPECT_FLOAT_EQ(label.AngleDeg(), 45.5f);
    EXPECT_EQ(label.BackColor(), 0xC0FFC0u);
    EXPECT_EQ(label.grab().toImage().pixel(1, 1) & 0xFFFFFF, 0xC0FFC0u); // R=C0 G=FF B=C0
    EXPECT_EQ(label.property("Caption").toString(), "abc");
}

} // namespace
} // namespace kmrdemo
