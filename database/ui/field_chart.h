// One chart page (field map or variability diagram) drawn with QCustomPlot:
// the marks of a ChartPicture in black and red, the abscissa at the bottom,
// the ordinate on the right, dotted grey grid lines, no zooming or
// panning. Mouse moves report chart coordinates.
#pragma once

#include <qcustomplot.h>

#include "database/core/field_charts.h"

namespace morvane {

class FieldChart : public QCustomPlot {
  Q_OBJECT
 public:
  // `xDecimals` / `yDecimals`: digits after the point of the axis labels
  // (-1 leaves the ordinate's labels to the ticker).
  FieldChart(const QString& xTitle, const QString& yTitle, int xDecimals, int yDecimals,
             QWidget* parent = nullptr);

  // Replaces the marks and ranges and redraws (the visible part of x).
  void ShowPicture(const ChartPicture& picture);
  const ChartPicture& Picture() const { return picture_; }

  // Chart coordinates of a widget pixel.
  double XAt(double pixel) const;
  double YAt(double pixel) const;
  // Widget pixel of chart coordinates.
  QPointF PixelOf(double x, double y) const;

  QCPAxis* Abscissa() const { return xAxis; }
  QCPAxis* Ordinate() const { return yAxis2; }

 signals:
  void mouseMoveInChart(double x, double y);

 private:
  ChartPicture picture_;
};

// The scatter style of a mark kind in a colour.
QCPScatterStyle MarkStyle(MarkKind kind, const QColor& colour);

}  // namespace morvane
