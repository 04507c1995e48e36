/*
 * Keeps the light curve in an off-screen image: Clear sizes it to the widget and DrawPoints adds
 * to it. Each repaint paints that image over a white background, so any area beyond the image
 * shows white.
 */
#include "database/ui/light_curve_image.h"

#include <QMouseEvent>
#include <QPainter>

namespace morvane {

LightCurveImage::LightCurveImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LightCurveImage::Clear() {
  // At least 1 x 1, so a widget not yet laid out with size 0 still gets a valid image.
  bitmap_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  bitmap_.fill(Qt::white);
  update();
}

void LightCurveImage::DrawPoints(const LightCurve& curve) {
  QPainter painter(&bitmap_);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  // The ellipse in the box (x, y)-(x + 2, y + 2): 3 pixels across.
  for (const LightCurvePoint& p : curve.points) painter.drawEllipse(QRect(p.x, p.y, 2, 2));
  update();
}

void LightCurveImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, bitmap_);
}

void LightCurveImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mouseMoved(p.x(), p.y());
}

}  // namespace morvane
