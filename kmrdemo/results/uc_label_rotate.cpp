/*
 * Paints a rotated caption. redraw renders the caption upright into buffer_, sized from the
 * current angle and widget size, and paintEvent only rotates and scales that image onto the
 * widget. Every setter, a resize, and a font or palette change call redraw, which then requests a
 * repaint, so the buffer matches the latest state.
 */
#include "results/uc_label_rotate.h"

#include "ui/win_color.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace kmrdemo {

namespace {
constexpr double kEnlarge = 2.1;
}

ucLabelRotate::ucLabelRotate(QWidget *parent)
    : QWidget(parent), caption_("ucLabelRotate"), backColor_(wincolor::kSystemButtonFace) {
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // This redraw uses the size the widget has before layout; the first resize renders it again.
    redraw();
}

void ucLabelRotate::SetCaptionAndAngleDeg(const QString &caption, float angleDeg) {
    caption_ = caption;
    angleDeg_ = angleDeg;
    redraw();
}

void ucLabelRotate::setCaption(const QString &caption) {
    caption_ = caption;
    redraw();
}

void ucLabelRotate::setAngleDeg(float angleDeg) {
    angleDeg_ = angleDeg;
    redraw();
}

void ucLabelRotate::setBackColor(std::uint32_t winColor) {
    backColor_ = winColor;
    redraw();
}

void ucLabelRotate::redraw() {
    // The buffer covers the control as seen in the turned frame, so turned text has the
    // control's full length along its direction (the height of an upright control at 270).
    const double theta = angleDeg_ * std::atan(1.0) / 45.0;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    // At 270 degrees c is 0 and s is 1, so target_ is height by width: a 20x100 control gets a
    // 100x20 text area and a 210x42 buffer.
    target_ = QSizeF(width() * c + height() * s, width() * s + height() * c);
    // At least one pixel each way, so a zero-sized control still yields a valid image.
    const QSize bufferSize(std::max(1, int(std::ceil(target_.width() * kEnlarge))),
                           std::max(1, int(std::ceil(target_.height() * kEnlarge))));
    buffer_ = QImage(bufferSize, QImage::Format_RGB32);
    buffer_.fill(fromWinColor(backColor_, palette()));

    QFont big = font();
    // A font set in pixels reports a point size of -1, so it is scaled through its pixel size
    // instead.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * kEnlarge);
    else
        big.setPixelSize(std::max(1, int(std::lround(big.pixelSize() * kEnlarge))));
    QPainter painter(&buffer_);
    painter.setFont(big);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(big, &buffer_);
    // Centres the text's advance and line height in the buffer; y is the baseline.
    const double x = (bufferSize.width() - metrics.horizontalAdvance(caption_)) / 2;
    const double y = (bufferSize.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(x, y), caption_);
    painter.end();
    update();
}

void ucLabelRotate::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), fromWinColor(backColor_, palette()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angleDeg_);
    painter.drawImage(
        QRectF(-target_.width() / 2, -target_.height() / 2, target_.width(), target_.height()),
        buffer_);
}

void ucLabelRotate::resizeEvent(QResizeEvent *) {
    redraw();
}

void ucLabelRotate::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        redraw();
    QWidget::changeEvent(event);
}

} // namespace kmrdemo
