/*
 * Checks the exact aperture against areas known in closed form. PixelOverlap is the part of a
 * circle inside the unit pixel centred on integer coordinates, and CircleRectangleOverlap is the
 * area shared by a circle at the origin and an axis-aligned rectangle. For ExactApertureFlux, the
 * tests check the overlap area and the sky-subtracted flux, both inside the image and at its
 * edges.
 */
#include "reducer/reduction/exact_aperture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {
namespace {

// Sum of the pixel weights over a grid wide enough to hold the circle.
double TotalWeight(double xc, double yc, double radius) {
  double sum = 0.0;
  // The grid reaches 12.5 from the origin, which covers every test circle (radius up to 5.5,
  // centre within 0.5).
  for (int j = -12; j <= 12; ++j)
    for (int i = -12; i <= 12; ++i) sum += PixelOverlap(i, j, xc, yc, radius);
  return sum;
}

TEST(PixelOverlap, WeightsSumToTheCircleArea) {
  struct Case {
    const char* what;
    double xc, yc, radius;
  };
  const Case cases[] = {
      {"radius 1 on a pixel corner", 0.5, 0.5, 1.0},
      {"radius 1 on a pixel centre", 0.0, 0.0, 1.0},
      {"radius 0.3 inside one pixel", 0.1, -0.1, 0.3},
      {"radius 2.37 off-centre", 0.37, -0.21, 2.37},
      {"radius 5.5 on a pixel edge", 0.5, 0.0, 5.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TotalWeight(c.xc, c.yc, c.radius), M_PI * c.radius * c.radius, 1e-9) << c.what;
}

TEST(CircleRectangleOverlap, KnownShapes) {
  const double r = 1.7;
  struct Case {
    const char* what;
    double x0, x1, y0, y1;
    double area;
  };
  // A strip |y| <= h of the circle: two circular segments removed.
  const double h = 0.6;
  // A circular segment cut off at distance h from the centre. The strip is the circle minus two of
  // them.
  const double segment = r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h);
  // The corner case holds because (1.3, 1.3) lies 1.838 from the centre, beyond r = 1.7. The empty
  // rectangle has x0 == x1.
  const Case cases[] = {
      {"quarter", 0.0, 5.0, 0.0, 5.0, M_PI * r * r / 4},
      {"half", -5.0, 5.0, -5.0, 0.0, M_PI * r * r / 2},
      {"rectangle inside", -0.3, 0.2, -0.1, 0.4, 0.5 * 0.5},
      {"rectangle outside", 2.0, 3.0, -1.0, 1.0, 0.0},
      {"corner beyond the circle", 1.3, 2.0, 1.3, 2.0, 0.0},
      {"strip", -5.0, 5.0, -h, h, M_PI * r * r - 2 * segment},
      {"empty rectangle", 0.2, 0.2, -1.0, 1.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CircleRectangleOverlap(c.x0, c.x1, c.y0, c.y1, r), c.area, 1e-12) << c.what;
}

TEST(PixelOverlap, CornerPixelOfAUnitCircleOnACentre) {
  // The pixel (1, 1) touches the unit circle around (0, 0) only in the corner
  // region beyond (0.5, 0.5): area = integral from 0.5 to sqrt(0.75) of
  // (sqrt(1 - x^2) - 0.5) dx.
  auto f = [](double x) { return 0.5 * (x * std::sqrt(1 - x * x) + std::asin(x)) - 0.5 * x; };
  const double expected = f(std::sqrt(0.75)) - f(0.5);
  EXPECT_NEAR(PixelOverlap(1, 1, 0.0, 0.0, 1.0), expected, 1e-12);
  EXPECT_GT(expected, 0.0);
  // The centre pixel's corners lie 0.71 from the centre: wholly inside.
  EXPECT_EQ(PixelOverlap(0, 0, 0.0, 0.0, 1.0), 1.0);
}

TEST(ExactApertureFlux, EmptyApertureAndImageEdges) {
  const int w = 30, h = 20;
  std::vector<float> image(w * h, 7.0f);
  struct Case {
    const char* what;
    double xc, yc, radius;
    double area;
  };
  const Case cases[] = {
      {"radius 0 is empty", 15.0, 10.0, 0.0, 0.0},
      {"negative radius is empty", 15.0, 10.0, -2.0, 0.0},
      {"inside", 15.3, 9.6, 3.2, M_PI * 3.2 * 3.2},
      {"centred on the left edge: half", -0.5, 10.0, 3.0, M_PI * 9.0 / 2},
      {"centred on a corner: quarter", -0.5, -0.5, 3.0, M_PI * 9.0 / 4},
      {"wholly outside", -10.0, 10.0, 3.0, 0.0},
  };
  for (const Case& c : cases) {
    const ExactApertureResult result = ExactApertureFlux(image.data(), w, h, 2.0, c.xc, c.yc, c.radius);
    EXPECT_NEAR(result.area, c.area, 1e-9) << c.what;
    // Pixels of 7 minus a sky of 2 give 5 per unit of covered area.
    EXPECT_NEAR(result.flux, 5.0 * c.area, 1e-8) << c.what;
  }
}

TEST(ExactApertureFlux, WeighsEachPixelByItsOverlap) {
  const int w = 9, h = 9;
  std::vector<float> image(w * h, 0.0f);
  image[3 * w + 6] = 10.0f;  // a single bright pixel at column 6, row 3
  // Pixel (6, 3) is only partly covered: its nearest corner (5.5, 3.5) lies 1.43 from the centre,
  // its farthest corner (6.5, 2.5) 2.80. So the flux lies strictly between 0 and 10.
  const double xc = 4.2, yc = 4.1, r = 2.3;
  const ExactApertureResult result = ExactApertureFlux(image.data(), w, h, 0.0, xc, yc, r);
  EXPECT_NEAR(result.flux, 10.0 * PixelOverlap(6, 3, xc, yc, r), 1e-12);
  EXPECT_GT(result.flux, 0.0);
  EXPECT_LT(result.flux, 10.0);
}

}  // namespace
}  // namespace kestrune
