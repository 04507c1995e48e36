/*
 * Draws a ChartPicture's marks on a QCustomPlot, one scatter graph per colour and kind, with the
 * ordinate on the right axis. Pixel-to-coordinate conversions use the same two axes (xAxis,
 * yAxis2), so mouse read-outs match the drawn marks.
 */
#include "database/ui/field_chart.h"

#include <map>

namespace morvane {

QCPScatterStyle MarkStyle(MarkKind kind, const QColor& colour) {
  switch (kind) {
    case MarkKind::Disc7: return QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 7);
    case MarkKind::Disc5: return QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 5);
    case MarkKind::Disc4: return QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 4);
    case MarkKind::Diamond: return QCPScatterStyle(QCPScatterStyle::ssDiamond, colour, colour, 3);
    // Pixel, and any value outside the listed kinds, falls out of the switch and ends as a
    // one-pixel dot.
    case MarkKind::Pixel: break;
  }
  return QCPScatterStyle(QCPScatterStyle::ssDot, colour, 1);
}

FieldChart::FieldChart(const QString& xTitle, const QString& yTitle, int xDecimals, int yDecimals, QWidget* parent)
    : QCustomPlot(parent) {
  setInteractions(QCP::Interactions());  // no zooming, panning or selecting
  xAxis->setLabel(xTitle);
  yAxis2->setLabel(yTitle);
  // The left axis is hidden and yAxis2 carries the ordinate. Every graph and conversion in this
  // file uses yAxis2, so its range is the one that matters.
  yAxis->setVisible(false);
  yAxis2->setVisible(true);
  // The top axis is shown without ticks or labels, so only its line closes the frame over the
  // plot.
  xAxis2->setVisible(true);
  xAxis2->setTicks(false);
  xAxis2->setTickLabels(false);
  const QPen dotted(QColor(128, 128, 128), 0, Qt::DotLine);
  for (QCPAxis* axis : {xAxis, yAxis2}) {
    axis->grid()->setVisible(true);
    axis->grid()->setPen(dotted);
    axis->grid()->setZeroLinePen(dotted);
  }
  xAxis->ticker()->setTickCount(6);
  yAxis2->ticker()->setTickCount(4);
  if (xDecimals >= 0) {
    xAxis->setNumberFormat("f");
    xAxis->setNumberPrecision(xDecimals);
  }
  if (yDecimals >= 0) {
    yAxis2->setNumberFormat("f");
    yAxis2->setNumberPrecision(yDecimals);
  }
  setMouseTracking(true);
  connect(this, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseMoveInChart(XAt(p.x()), YAt(p.y()));
  });
}

void FieldChart::ShowPicture(const ChartPicture& picture) {
  picture_ = picture;
  clearGraphs();
  // One graph per kind and colour; black first, so red marks lie on top.
  std::map<std::pair<bool, int>, std::pair<QVector<double>, QVector<double>>> groups;
  for (const ChartMark& m : picture.marks) {
    auto& g = groups[{m.red, static_cast<int>(m.kind)}];
    g.first.push_back(m.x);
    g.second.push_back(m.y);
  }
  for (auto& [key, data] : groups) {
    QCPGraph* graph = addGraph(xAxis, yAxis2);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(MarkStyle(static_cast<MarkKind>(key.second), key.first ? Qt::red : Qt::black));
    graph->setData(data.first, data.second);
    // With adaptive sampling off, every mark is drawn even when many share a pixel column.
    graph->setAdaptiveSampling(false);
  }
  const AxisRange& x = picture.visibleX;
  // A picture whose left end is greater than its right (left 20, right 4) is drawn with x growing
  // to the left. The range is set ascending, 4 to 20, and then reversed.
  xAxis->setRangeReversed(x.left > x.right);
  xAxis->setRange(std::min(x.left, x.right), std::max(x.left, x.right));
  // The ordinate's ends may come in either order; they are sorted ascending and never reversed.
  yAxis2->setRange(std::min(picture.y.left, picture.y.right), std::max(picture.y.left, picture.y.right));
  replot();
}

double FieldChart::XAt(double pixel) const { return xAxis->pixelToCoord(pixel); }

double FieldChart::YAt(double pixel) const { return yAxis2->pixelToCoord(pixel); }

QPointF FieldChart::PixelOf(double x, double y) const { return {xAxis->coordToPixel(x), yAxis2->coordToPixel(y)}; }

}  // namespace morvane
