/*
 * Computes the geometry of one star's light curve. BuildLightCurve picks the star of a grid row,
 * finds its block of cells and magnitude range, and fills a LightCurveScale. It then places every
 * cell with PlaceLightCurvePoint. LightCurveTimeAt and LightCurveMagnitudeAt invert that same
 * mapping for the mouse read-out, so they must be given the scale of the curve last drawn.
 */
#include "database/core/light_curve.h"

#include <cmath>

#include "common/text_format.h"

namespace morvane {

LightCurvePoint PlaceLightCurvePoint(const LightCurveScale& scale, double time, float mag) {
  // Fractions first, so the latest observation lands exactly on W - 10 and
  // the faintest cell exactly on H - 15.
  LightCurvePoint p;
  const float dt = static_cast<float>(time) - scale.t0;
  // With a zero span, when all observations share one time, every point lands at x = 10 instead of
  // dividing by zero.
  const float fx = scale.span != 0.0f ? dt / scale.span : 0.0f;
  // Example: width 420, span 100 days, dt 50 gives fx 0.5 and x = 0.5 * 400 + 10 = 210.
  p.x = static_cast<int>(fx * static_cast<float>(scale.width - 20) + 10.0f);
  if (scale.amplitude != 0.0f) {
    const float fy = (mag - scale.magMin) / scale.amplitude;
    // The brightest cell, with fy 0, lands on y = 15 at the top. With height 230, amplitude 2 and
    // mag - magMin 1, y = 200 * 0.5 + 15 = 115.
    p.y = static_cast<int>(static_cast<float>(scale.height - 30) * fy + 15.0f);
  } else {
    p.y = (scale.height - 30) / 2 + 15;  // one magnitude only: the middle line
  }
  return p;
}

// This uses printf's %g with `digits` as the precision.
std::string FormatGeneral(double value, int digits) { return tellwyn::FormatC("%.*g", digits, value); }

std::string LightCurveCaption(const std::string& starName, int32_t points, float span, float amplitude) {
  return starName + " * Data points: " + std::to_string(points) + " * Time covered: " + FormatGeneral(span, 6) +
         " days * Max amplitude: " + FormatGeneral(amplitude, 4) + " mag";
}

std::optional<LightCurve> BuildLightCurve(const PhotometryDatabase& db, int row, int width, int height) {
  // Without observations there is no time axis, so no curve is built.
  if (db.observationTimes.empty()) return std::nullopt;
  LightCurve curve;
  curve.scale.width = width;
  curve.scale.height = height;
  curve.scale.t0 = static_cast<float>(db.observationTimes.front());
  const float tLast = static_cast<float>(db.observationTimes.back());
  curve.scale.span = tLast - curve.scale.t0;

  // start sums the counts of all earlier stars, which gives the matched star's first cell
  // position.
  int64_t start = 0;
  for (int32_t k = 0; k < db.StarCount(); ++k) {
    // Stars with a single cell are passed over. The first star in index order that matches wins.
    if (db.stars[k].gridRow == row && db.counts[k] > 1) {
      curve.star = k;
      curve.blockStart = start;
      break;
    }
    start += db.counts[k];
  }
  if (curve.star < 0) return std::nullopt;

  const int32_t n = db.counts[curve.star];
  // The sentinels are always replaced, because the chosen star has at least two cells.
  float magMin = 1e10f, magMax = -1e10f;
  for (int64_t c = curve.blockStart; c < curve.blockStart + n; ++c) {
    if (db.cells[c].mag < magMin) magMin = db.cells[c].mag;
    if (db.cells[c].mag > magMax) magMax = db.cells[c].mag;
  }
  curve.scale.magMin = magMin;
  curve.scale.amplitude = magMax - magMin;
  curve.caption = LightCurveCaption(FormatStarName(db.stars[curve.star]), n, curve.scale.span, curve.scale.amplitude);
  curve.points.reserve(n);
  for (int64_t c = curve.blockStart; c < curve.blockStart + n; ++c) {
    const DatabaseCell& cell = db.cells[c];
    // A cell whose observation index is out of range is placed at time 0.0.
    double time = cell.observation >= 0 && cell.observation < db.ObservationCount()
                      ? db.observationTimes[cell.observation]
                      : 0.0;
    LightCurvePoint p = PlaceLightCurvePoint(curve.scale, time, cell.mag);
    p.cell = c;
    curve.points.push_back(p);
  }
  return curve;
}

double LightCurveTimeAt(const LightCurveScale& scale, int x) {
  // A width of 20 leaves no drawing area, so t0 is returned instead of dividing by zero.
  if (scale.width == 20) return scale.t0;
  // This inverts PlaceLightCurvePoint. With width 420 and span 100, x = 210 gives 200 * 100 / 400
  // = 50 days after t0.
  return static_cast<double>(x - 10) * scale.span / (scale.width - 20) + scale.t0;
}

float LightCurveMagnitudeAt(const LightCurveScale& scale, int y) {
  // A height of 30 leaves no drawing area, so magMin is returned instead of dividing by zero.
  if (scale.height == 30) return scale.magMin;
  return static_cast<float>(y - 15) * scale.amplitude / static_cast<float>(scale.height - 30) + scale.magMin;
}

// The offset enters only the displayed magnitude; the scale itself stays without offset.
std::string LightCurveReadout(const LightCurveScale& scale, int x, int y, float magnitudeOffset) {
  return " JD: " + tellwyn::FormatFixed(LightCurveTimeAt(scale, x), 0, 4) +
         "   Mag: " + tellwyn::FormatFixed(LightCurveMagnitudeAt(scale, y) + magnitudeOffset, 0, 4);
}

}  // namespace morvane
