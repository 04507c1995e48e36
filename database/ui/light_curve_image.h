// The light-curve picture: a white bitmap the size of the widget on which
// the selected star's cells are drawn as small black dots. It reports the
// mouse position for the read-out.
#pragma once

#include <QImage>
#include <QWidget>

#include "database/core/light_curve.h"

namespace morvane {

class LightCurveImage : public QWidget {
  Q_OBJECT
 public:
  explicit LightCurveImage(QWidget* parent = nullptr);

  // Fills the picture white at the widget's current size.
  void Clear();
  // Draws the points of `curve` (3 x 3 pixel dots at their positions).
  void DrawPoints(const LightCurve& curve);

  const QImage& Bitmap() const { return bitmap_; }

 signals:
  void mouseMoved(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QImage bitmap_;
};

}  // namespace morvane
