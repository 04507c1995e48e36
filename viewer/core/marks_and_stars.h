// Measuring and marking: one row or column of an image as text, Gaussian
// artificial stars with their log, the position pairs of an XY DAT file, and
// the DELTA_X / DELTA_Y cards of the template marks.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantreel {

// Lines "%4d %15.6f" of column x and pixel (x, row) for every column (an X
// slice), or of row y and pixel (column, y) for every row (a Y slice).
// Empty when the row or column lies outside the image.
std::string FormatRowSlice(const std::vector<float>& pixels, int width, int height, int row);
std::string FormatColumnSlice(const std::vector<float>& pixels, int width, int height, int column);

// The first blank-delimited word of a file-name edit ("" when blank).
std::string FirstWord(const std::string& text);

struct ArtificialStars {
  int count = 100;        // "Stars:"
  double fwhm = 3.0;      // "FWHM:"
  double peak = 5000.0;   // "Maximum:"
  int boxWidth = 300;     // "Box size:"
  int boxHeight = 300;
  int centreX = 1000;     // "Centroid: X="
  int centreY = 1000;
};

// Half side R of a star's square profile: ceiling(3.825 * fwhm).
int StarProfileRadius(double fwhm);

// Adds the stars to the image and returns the log text: "%d %d %6.2f" of the
// star's centre and -2.5 log10(flux / 600) per star. Star k is centred at
// (ox + cx - bw / 2, oy + cy - bh / 2) with ox := random() mod bw (0 when bw
// is 0) and then oy := random() mod bh. Each profile value A exp(-(1.6617 d /
// fwhm)^2) is added and counted in the flux; a pixel above 60000 after the
// addition becomes 60000. Profile pixels outside the image are skipped (they
// still count in the flux, which is that of the whole profile).
std::string AddArtificialStars(std::vector<float>& pixels, int width, int height,
                               const ArtificialStars& stars, const std::function<int()>& random);

// The pairs (x, y) of an XY DAT text, read until the first pair that is not
// two numbers.
struct MarkPoint {
  double x = 0;
  double y = 0;
};
std::vector<MarkPoint> ReadMarkPoints(const std::string& text);

// "DELTA_X = %20.1f" and "DELTA_Y = %20.1f".
std::string DeltaXCard(double delta);
std::string DeltaYCard(double delta);

}  // namespace vantreel
