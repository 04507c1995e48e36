/*
 * Turns shown stars into chart marks and axis ranges. Each Build function collects marks in two
 * passes, non-variables then variables, so red marks come last. It then fits the ranges with
 * AutoRange, widens the left end with WidenLeft and derives the visible part. The empty pictures
 * give the initial ranges, and the two Readout functions format the pointer position for each
 * chart.
 */
#include "database/core/field_charts.h"

#include <algorithm>

#include "common/text_format.h"

namespace morvane {

namespace {

// The visible share of the plot area: pixels 295 .. 1002 of 1002.
constexpr double kHiddenPlotPixels = 295.0;
constexpr double kPlotPixels = 1002.0;

void WidenLeft(AxisRange& x) {
  // d = left - right before the move; the left end moves out by 45 % of it.
  const double d = x.left - x.right;
  // With left 5 and right 3, d is 2 and left becomes 5.9, so a reversed axis grows toward larger
  // values. With left 0 and right 10, d is -10 and left becomes -4.5.
  x.left = x.left + 0.45 * d;
}

}  // namespace

void AutoRange(const std::vector<ChartMark>& marks, double percent, AxisRange& x, AxisRange& y) {
  if (marks.empty()) return;
  double xlo = marks.front().x, xhi = xlo, ylo = marks.front().y, yhi = ylo;
  for (const ChartMark& m : marks) {
    xlo = std::min(xlo, m.x);
    xhi = std::max(xhi, m.x);
    ylo = std::min(ylo, m.y);
    yhi = std::max(yhi, m.y);
  }
  auto widen = [percent](double& lo, double& hi) {
    const double extent = hi - lo;
    // When every mark shares one coordinate the extent would be zero, and a fixed ±1 gives the
    // axis width.
    if (extent == 0.0) {
      lo -= 1.0;
      hi += 1.0;
    } else {
      lo -= extent * percent / 100.0;
      hi += extent * percent / 100.0;
    }
  };
  widen(xlo, xhi);
  widen(ylo, yhi);
  x = {xlo, xhi};
  y = {ylo, yhi};
}

AxisRange VisiblePart(const AxisRange& x) {
  // For x from 0 to 1002 the visible part runs from 295 to 1002; on a reversed axis the same share
  // is cut from the left end.
  return {x.left + (x.right - x.left) * kHiddenPlotPixels / kPlotPixels, x.right};
}

MarkKind FieldMapMarkKind(float mag, float brightestMean, float step, bool variable) {
  const float b = brightestMean;
  if (mag < b + step) return MarkKind::Disc7;
  if (mag < b + 2 * step) return MarkKind::Disc5;
  // Variables skip the Diamond and Pixel tiers, so they are never drawn smaller than Disc4.
  if (variable) return MarkKind::Disc4;
  if (mag < b + 3 * step) return MarkKind::Disc4;
  if (mag < b + 4 * step) return MarkKind::Diamond;
  return MarkKind::Pixel;
}

ChartPicture EmptyFieldMap() {
  ChartPicture p;
  p.x = {0.0, 10.0};
  p.y = {0.0, 10.0};
  p.visibleX = VisiblePart(p.x);
  return p;
}

ChartPicture EmptyVariabilityDiagram() {
  ChartPicture p;
  p.x = {-5.0, 5.0};
  p.y = {0.0, 1.0};
  p.visibleX = VisiblePart(p.x);
  return p;
}

ChartPicture BuildFieldMap(const PhotometryDatabase& db, int minDataPoints, const StarStatistics& stats) {
  ChartPicture p = EmptyFieldMap();
  // step is a fifth of the spread of mean magnitudes: means from 10 to 15 give a step of 1, so
  // Disc7 goes below 11.
  const float step = (stats.faintestMean - stats.brightestMean) * 0.2f;
  for (int pass = 0; pass < 2; ++pass) {
    const bool red = pass == 1;
    for (int32_t k = 0; k < db.StarCount(); ++k) {
      const DatabaseStar& star = db.stars[k];
      // Only variable == 1 is drawn red; any other value counts as black.
      if (!IsShown(db.counts[k], minDataPoints) || (star.variable == 1) != red) continue;
      p.marks.push_back({star.ra, star.dec, FieldMapMarkKind(star.meanMag, stats.brightestMean, step, red), red, k});
    }
  }
  if (p.marks.empty()) return p;
  AxisRange x, y;
  AutoRange(p.marks, 2.0, x, y);
  // Right ascension increases to the left, as on the sky.
  p.x = {x.right, x.left};
  WidenLeft(p.x);
  p.y = y;
  p.visibleX = VisiblePart(p.x);
  return p;
}

ChartPicture BuildVariabilityDiagram(const PhotometryDatabase& db, int minDataPoints, float magnitudeOffset) {
  ChartPicture p = EmptyVariabilityDiagram();
  for (int pass = 0; pass < 2; ++pass) {
    const bool red = pass == 1;
    for (int32_t k = 0; k < db.StarCount(); ++k) {
      const DatabaseStar& star = db.stars[k];
      if (!IsShown(db.counts[k], minDataPoints) || (star.variable == 1) != red) continue;
      p.marks.push_back({static_cast<double>(star.meanMag + magnitudeOffset), static_cast<double>(star.sigmaMag),
                         MarkKind::Disc5, red, k});
    }
  }
  if (p.marks.empty()) return p;
  AxisRange x, y;
  AutoRange(p.marks, 2.0, x, y);
  // The sigma axis starts at 0 instead of at the smallest sigma minus its margin.
  y.left = 0.0;
  p.x = x;
  WidenLeft(p.x);
  p.y = y;
  p.visibleX = VisiblePart(p.x);
  return p;
}

std::string FieldMapReadout(double x, double y) {
  const std::string name = FormatStarName(x, y);
  const size_t sign = name.find_first_of("+-");
  // The sign character itself is dropped, and the Dec sign is taken from y below. If the name has
  // no sign, npos + 1 wraps to 0 and dec is the whole name.
  const std::string ra = name.substr(0, sign), dec = name.substr(sign + 1);
  // Two digits each; the last piece takes the rest (a pointer far outside
  // the field may give more digits).
  auto piece = [](const std::string& s, size_t i) {
    if (i >= s.size()) return std::string();
    return i == 4 ? s.substr(i) : s.substr(i, 2);
  };
  return " RA: " + piece(ra, 0) + "h" + piece(ra, 2) + "m" + piece(ra, 4) + (y >= 0 ? "s   Dec: +" : "s   Dec: -") +
         piece(dec, 0) + "\u00b0" + piece(dec, 2) + "'" + piece(dec, 4) + "''";
}

std::string VariabilityReadout(double x, double y) {
  // Width 0 adds no padding, and each value gets three decimals.
  return " Mean Mag: " + tellwyn::FormatFixed(x, 0, 3) + " mag  Sigma Mag: " + tellwyn::FormatFixed(y, 0, 3) + " mag";
}

}  // namespace morvane
