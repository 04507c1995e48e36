// The light-curve picture under the data grid: where each cell of the
// selected star is drawn, the caption above it and the read-out of the
// mouse position. Pixels run from the top-left corner; the picture keeps
// margins of 10 pixels left and right and 15 above and below, brighter
// points lie higher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/core/database_model.h"

namespace morvane {

// The scale of the light curve last drawn (all float32, as the picture
// computes with them).
struct LightCurveScale {
  float t0 = 0.0f;         // time of observation 0 (JD - 2450000)
  float span = 0.0f;       // time of the last observation minus t0: the whole database
  float magMin = 0.0f;     // brightest magnitude of the star, without offset
  float amplitude = 0.0f;  // faintest minus brightest
  int width = 0;           // picture size in pixels
  int height = 0;
};

struct LightCurvePoint {
  int x = 0;  // left edge of the 3 x 3 pixel dot
  int y = 0;
  int64_t cell = 0;  // position of the cell in the database
};

struct LightCurve {
  int32_t star = -1;        // star index
  int64_t blockStart = 0;   // position of its first cell
  LightCurveScale scale;
  std::string caption;      // the group box caption
  std::vector<LightCurvePoint> points;  // one per cell, in block order
};

// The light curve of grid row `row` in a picture of width x height pixels:
// the first star (index order) whose gridRow equals `row` and that has more
// than one cell. Empty when there is none; the picture then stays white.
// A star whose cells all have one magnitude (amplitude 0) is drawn on the
// picture's middle line.
std::optional<LightCurve> BuildLightCurve(const PhotometryDatabase& db, int row, int width, int height);

// Picture position of one cell: x = (t - t0) (W - 20) / span + 10,
// y = (H - 30) (mag - magMin) / amplitude + 15, truncated toward zero.
LightCurvePoint PlaceLightCurvePoint(const LightCurveScale& scale, double time, float mag);

// "<name> * Data points: <n> * Time covered: <span, 6 significant digits>
// days * Max amplitude: <amplitude, 4 significant digits> mag".
std::string LightCurveCaption(const std::string& starName, int32_t points, float span, float amplitude);

// The time (JD - 2450000) and magnitude without offset at picture position (x, y).
double LightCurveTimeAt(const LightCurveScale& scale, int x);
float LightCurveMagnitudeAt(const LightCurveScale& scale, int y);

// Status text for the mouse at (x, y): " JD: <time>   Mag: <mag + offset>",
// both with 4 decimals.
std::string LightCurveReadout(const LightCurveScale& scale, int x, int y, float magnitudeOffset);

// Shortest text of `value` with at most `digits` significant digits, in
// plain notation where it fits ("45.5", "0.5", "1E10" style exponents above).
std::string FormatGeneral(double value, int digits);

}  // namespace morvane
