// The picture view `Blat`: shows the display bitmap stretched to its own
// size. Only the exposed part is painted, straight from the bitmap at image
// resolution, so a high zoom never makes a scaled copy of the picture.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace vantreel {

class ImageView : public QWidget {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);

  // The bitmap to show; owned by the caller and kept alive while shown.
  void SetPicture(const QImage* picture);

  // Mouse position in the control's own coordinates, on every move.
  std::function<void(double x, double y)> onMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  const QImage* picture_ = nullptr;
};

}  // namespace vantreel
