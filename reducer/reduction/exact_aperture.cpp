#include "reducer/reduction/exact_aperture.h"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// Antiderivative of sqrt(r^2 - x^2) for |x| <= r. Written with atan2 and
// (r - x)(r + x) so that it stays accurate where the chord vanishes (asin is
// ill-conditioned next to +-1).
double HalfChordIntegral(double x, double r) {
  x = std::clamp(x, -r, r);
  const double h = std::sqrt(std::max(0.0, (r - x) * (r + x)));
  return 0.5 * (x * h + r * r * std::atan2(x, h));
}

}  // namespace

double CircleRectangleOverlap(double x0, double x1, double y0, double y1, double radius) {
  if (!(radius > 0.0)) return 0.0;
  const double r = radius;
  // Integrate over x the part of the vertical chord [-h(x), h(x)] inside
  // [y0, y1], h(x) = sqrt(r^2 - x^2). Between the breakpoints below, each end
  // of the clipped chord is either a rectangle edge (constant) or the circle
  // (h or -h), so each piece integrates in closed form.
  const double a = std::max(x0, -r);
  const double b = std::min(x1, r);
  if (!(a < b) || !(y0 < y1)) return 0.0;
  double cuts[6];
  int n = 0;
  cuts[n++] = a;
  cuts[n++] = b;
  for (double y : {y0, y1}) {
    if (std::fabs(y) < r) {
      const double x = std::sqrt((r - std::fabs(y)) * (r + std::fabs(y)));
      if (-x > a && -x < b) cuts[n++] = -x;
      if (x > a && x < b) cuts[n++] = x;
    }
  }
  for (int i = 1; i < n; ++i)  // insertion sort of at most six values
    for (int k = i; k > 0 && cuts[k - 1] > cuts[k]; --k) std::swap(cuts[k - 1], cuts[k]);
  // The antiderivative at each cut, computed only where a piece needs it
  // (it costs an atan2).
  double antiderivative[6];
  bool known[6] = {};
  auto integralAt = [&](int k) {
    if (!known[k]) {
      antiderivative[k] = HalfChordIntegral(cuts[k], r);
      known[k] = true;
    }
    return antiderivative[k];
  };
  double area = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double u = cuts[i];
    const double v = cuts[i + 1];
    if (!(v > u)) continue;
    const double m = 0.5 * (u + v);
    const double h = std::sqrt(std::max(0.0, (r - m) * (r + m)));
    const bool topIsCircle = h < y1;
    const bool bottomIsCircle = -h > y0;
    const double top = topIsCircle ? h : y1;
    const double bottom = bottomIsCircle ? -h : y0;
    if (!(top > bottom)) continue;
    const double circle = (topIsCircle || bottomIsCircle) ? integralAt(i + 1) - integralAt(i) : 0.0;
    const double topIntegral = topIsCircle ? circle : y1 * (v - u);
    const double bottomIntegral = bottomIsCircle ? -circle : y0 * (v - u);
    area += topIntegral - bottomIntegral;
  }
  return std::max(0.0, area);
}

double PixelOverlap(int column, int row, double xc, double yc, double radius) {
  if (!(radius > 0.0)) return 0.0;
  const double x0 = column - 0.5 - xc, x1 = column + 0.5 - xc;
  const double y0 = row - 0.5 - yc, y1 = row + 0.5 - yc;
  // Nearest and farthest points of the pixel from the centre decide the easy
  // cases without any trigonometry.
  const double nx = std::max({x0, -x1, 0.0});
  const double ny = std::max({y0, -y1, 0.0});
  const double r2 = radius * radius;
  if (nx * nx + ny * ny >= r2) return 0.0;
  const double fx = std::max(-x0, x1);
  const double fy = std::max(-y0, y1);
  if (fx * fx + fy * fy <= r2) return 1.0;
  return std::min(1.0, CircleRectangleOverlap(x0, x1, y0, y1, radius));
}

ApertureWeights CircleWeights(double xc, double yc, double radius) {
  ApertureWeights box;
  if (!(radius > 0.0) || !std::isfinite(xc) || !std::isfinite(yc) || !std::isfinite(radius)) return box;
  box.firstColumn = static_cast<int>(std::floor(xc - radius + 0.5));
  box.firstRow = static_cast<int>(std::floor(yc - radius + 0.5));
  box.columns = static_cast<int>(std::ceil(xc + radius - 0.5)) - box.firstColumn + 1;
  box.rows = static_cast<int>(std::ceil(yc + radius - 0.5)) - box.firstRow + 1;
  box.weights.resize(static_cast<size_t>(box.columns) * box.rows);
  for (int r = 0; r < box.rows; ++r)
    for (int c = 0; c < box.columns; ++c)
      box.weights[static_cast<size_t>(r) * box.columns + c] =
          PixelOverlap(box.firstColumn + c, box.firstRow + r, xc, yc, radius);
  return box;
}

ExactApertureResult ExactApertureFlux(const float* image, int width, int height, double sky,
                                      const ApertureWeights& box) {
  ExactApertureResult result;
  const int firstRow = std::max(0, box.firstRow);
  const int lastRow = std::min(height - 1, box.firstRow + box.rows - 1);
  const int firstColumn = std::max(0, box.firstColumn);
  const int lastColumn = std::min(width - 1, box.firstColumn + box.columns - 1);
  for (int j = firstRow; j <= lastRow; ++j) {
    const float* rowPixels = image + static_cast<long long>(j) * width;
    const double* rowWeights = box.weights.data() + static_cast<size_t>(j - box.firstRow) * box.columns;
    for (int i = firstColumn; i <= lastColumn; ++i) {
      const double w = rowWeights[i - box.firstColumn];
      if (w <= 0.0) continue;
      result.flux += w * (static_cast<double>(rowPixels[i]) - sky);
      result.area += w;
    }
  }
  return result;
}

ExactApertureResult ExactApertureFlux(const float* image, int width, int height, double sky,
                                      double xc, double yc, double radius) {
  // A circle wholly off the image (also keeps the index casts in range).
  if (!(radius > 0.0) || !std::isfinite(xc) || !std::isfinite(yc) || xc + radius < -0.5 ||
      xc - radius > width - 0.5 || yc + radius < -0.5 || yc - radius > height - 0.5)
    return {};
  return ExactApertureFlux(image, width, height, sky, CircleWeights(xc, yc, radius));
}

}  // namespace kestrune
