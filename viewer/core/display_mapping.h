// Grey-scale display of float images: the automatic value range, the mapping
// of values to grey levels, the flips and the left rotation, and the text of
// the pixel read-out.
//
// Plain functions over arrays; the windows call them and show the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantreel {

// Display choices of the viewer. Defaults are the start values.
struct DisplaySettings {
  int logScale = 1;         // 1 logarithmic, 0 linear
  int polarity = 1;         // 1 positive, -1 negative
  float contrast = 1.0f;    // factor on the range, steps of 0.1
  float zoom = 1.0f;        // 0.25, 0.5, 1, 2, 3, 4 or 5
  float displayMin = 0.0f;  // value shown as black (positive polarity)
  float displayMax = 0.0f;  // value that sets the top of the range
  int alwaysFlipX = 0;      // 1: every loaded image is mirrored left-right
  int alwaysFlipY = 0;      // 1: every loaded image is mirrored top-bottom
  float mouseX = 0.0f;      // image column under the mouse at the last move
  float mouseY = 0.0f;      // image row under the mouse at the last move
};

// The seven zoom factors of the "Display zoom..." menu, smallest first.
inline constexpr float kZoomFactors[7] = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

// Index into kZoomFactors of the factor equal to `zoom` exactly, -1 for none.
int ZoomFactorIndex(double zoom);

struct DisplayRange {
  float displayMin = 0.0f;
  float displayMax = 0.0f;
};

// Automatic range from `count` pixels: a mean and variance over all pixels,
// a clipped mean over the pixels within 3 sigma, a clipped variance within
// 6 sigma of the first pass; max = clippedMean + 3 sd, min = clippedMean -
// 0.3 sd. An image whose pixels are all equal (nothing passes the strict
// 3-sigma test) gets min = max = that value; an empty image 0, 0.
DisplayRange ComputeDisplayRange(const float* pixels, std::size_t count);

// The range actually divided by: (max - min) * contrast, or 1 when that is
// not greater than zero.
float EffectiveRange(const DisplaySettings& settings);

// Grey level 0..255 of one value under `settings` (logScale, polarity,
// contrast, displayMin, displayMax). Logarithmic: 255 * log10(t) with
// t = (v - min) / range + 1 limited below by 1; linear: 255 * contrast *
// (v - min) / range. Negative polarity mirrors around 255. Truncated toward
// zero, then limited to 0..255; NaN gives 0.
int GreyLevel(float value, const DisplaySettings& settings);

// Opaque 32-bit pixel of a grey level: bytes blue, green, red, 0xFF in
// memory order (little-endian 0xFFgggggg).
inline std::uint32_t GreyPixel(int grey) {
  return 0xFF000000u | static_cast<std::uint32_t>(grey) * 0x010101u;
}

// Renders width x height pixels into `out` (width * height 32-bit pixels,
// row 0 first), each GreyPixel(GreyLevel(v)). `out` must hold that many.
void RenderImage(const float* pixels, int width, int height, const DisplaySettings& settings,
                 std::uint32_t* out);

// Mirrors every row (pixel x takes the value of pixel width-1-x).
void FlipImageX(float* pixels, int width, int height);
// Mirrors every column (row y takes the values of row height-1-y).
void FlipImageY(float* pixels, int width, int height);
// Turns the image by 90 degrees counter-clockwise on the screen:
// new[(W-1-x)*H + y] = old[y*W + x]; width and height are exchanged.
void RotateImageLeft(std::vector<float>& pixels, int& width, int& height);

// Image column or row under a mouse coordinate at a zoom: floor(pos / zoom).
int MouseToImage(double position, double zoom);

// "XY:(x,y) Val: v" with v in fixed point with four decimals.
std::string FormatReadOut(int x, int y, float value);

// A range value as the Display Control shows it: fixed point, two decimals.
std::string FormatRangeValue(float value);

}  // namespace vantreel
