#include "viewer/ui/image_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace vantreel {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
  setObjectName("Blat");
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::SetPicture(const QImage* picture) {
  picture_ = picture;
  update();
}

void ImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect target = event->rect();
  if (!picture_ || picture_->isNull() || width() <= 0 || height() <= 0) {
    painter.fillRect(target, palette().window());
    return;
  }
  // The exposed rectangle maps back to a rectangle of the bitmap; only that
  // part is scaled, by nearest neighbour, onto the screen.
  const double sx = static_cast<double>(picture_->width()) / width();
  const double sy = static_cast<double>(picture_->height()) / height();
  const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(target), *picture_, source);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) {
    onMouseMove(event->position().x(), event->position().y());
  }
  QWidget::mouseMoveEvent(event);
}

}  // namespace vantreel
