// The field map (shown stars at their sky positions, dot size by
// brightness, variables in red) and the variability diagram (sigma against
// mean magnitude, variables in red) as lists of marks with their axis
// ranges, and the mouse read-outs of both charts. The window only draws
// what these give.
#pragma once

#include <string>
#include <vector>

#include "database/core/database_model.h"
#include "database/core/star_statistics.h"

namespace morvane {

// Mark kinds, numbered as the charts have always numbered them.
enum class MarkKind : int {
  Pixel = 0,      // a single pixel
  Diamond = 13,   // filled diamond, 3 pixels across
  Disc7 = 24,     // filled circle about 7 pixels across
  Disc5 = 26,     // about 5 pixels
  Disc4 = 28,     // about 4 pixels
};

struct ChartMark {
  double x = 0.0;
  double y = 0.0;
  MarkKind kind = MarkKind::Pixel;
  bool red = false;  // variable star
  int32_t star = -1;
};

// An axis range from its left (or bottom) end to its right (or top) end; a
// left end above the right end reverses the axis.
struct AxisRange {
  double left = 0.0;
  double right = 0.0;
};

struct ChartPicture {
  std::vector<ChartMark> marks;  // black marks first, then red ones
  AxisRange x;                   // the whole chart's range, widened by 45 % at the left
  AxisRange y;
  AxisRange visibleX;            // the part of x the page shows (see VisiblePart)
};

// Both ranges to the extent of the marks, widened on each side by
// `percent` % of the extent; an extent of zero width becomes ±1.
void AutoRange(const std::vector<ChartMark>& marks, double percent, AxisRange& x, AxisRange& y);

// The chart's plot area is 1002 pixels wide, of which the page shows the
// part from pixel 295 to the right end: the stars, which the 45 % widening
// keeps out of the hidden left part, and the axis beside them.
AxisRange VisiblePart(const AxisRange& x);

// Field-map mark of a star with mean magnitude `mag` (no offset), for
// brightest mean b and step = (faintest - brightest) * 0.2: Disc7 below
// b + step, Disc5 below b + 2 step, Disc4 below b + 3 step, then Diamond
// below b + 4 step, else Pixel; variables never smaller than Disc4.
MarkKind FieldMapMarkKind(float mag, float brightestMean, float step, bool variable);

// Initial ranges of the two charts before anything is drawn.
ChartPicture EmptyFieldMap();
ChartPicture EmptyVariabilityDiagram();

// The field map of the shown stars: x = ra (hours, increasing to the left),
// y = dec. Needs the extreme means of the last AnalyseStars.
ChartPicture BuildFieldMap(const PhotometryDatabase& db, int minDataPoints, const StarStatistics& stats);

// The variability diagram: x = meanMag + offset, y = sigmaMag, y from 0.
ChartPicture BuildVariabilityDiagram(const PhotometryDatabase& db, int minDataPoints, float magnitudeOffset);

// " RA: 05h15m00s   Dec: -00°30'00''" for the pointer at (x hours, y degrees).
std::string FieldMapReadout(double x, double y);

// " Mean Mag: 12.345 mag  Sigma Mag: 0.012 mag".
std::string VariabilityReadout(double x, double y);

}  // namespace morvane
