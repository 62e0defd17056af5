#include "app/picture_button.h"

#include <QImage>
#include <QPainter>

namespace wk {

PictureButton::PictureButton(const QString& picture, QWidget* parent) : QAbstractButton(parent), renderer_(picture) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void PictureButton::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer_.render(&painter, QRectF(rect()));
        // Under the mouse the picture is lit a little, its transparent parts left alone.
        if (underMouse() && isEnabled()) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(rect(), QColor(255, 255, 255, 48));
        }
    }
    QPainter painter(this);
    // Pressed, the picture sinks by a pixel.
    painter.drawImage(isDown() ? QPoint(1, 1) : QPoint(0, 0), image);
}

}  // namespace wk
