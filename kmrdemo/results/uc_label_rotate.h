// One line of text turned by any angle: the caption is drawn upright into an enlarged
// buffer (2.1 times the size, with the font 2.1 times as large) and the buffer is copied
// onto the control through a rotation about its centre with smooth scaling, so the turned
// text stays legible. With screen y downwards the text runs along (cos a, sin a): 270
// degrees reads from bottom to top.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace kmrdemo {

class ucLabelRotate : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(float AngleDeg READ AngleDeg WRITE setAngleDeg)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
public:
    explicit ucLabelRotate(QWidget *parent = nullptr);

    void SetCaptionAndAngleDeg(const QString &caption, float angleDeg);

    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);
    float AngleDeg() const { return angleDeg_; }
    void setAngleDeg(float angleDeg);
    QFont Font() const { return font(); }
    // QWidget::setFont redraws through changeEvent.
    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t winColor);

    // The upright text buffer of the last redraw (for inspection).
    const QImage &buffer() const { return buffer_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QString caption_;
    float angleDeg_ = 0.0f;
    std::uint32_t backColor_;
    QImage buffer_;
    QSizeF target_; // the rectangle, in turned coordinates, the buffer is copied into
};

} // namespace kmrdemo
