/*
 * Rewrites pixel buffers in place for the arithmetic and geometry commands. The binning and
 * axis-exchange functions also update the width and height through their references, so callers
 * must pass the same image's dimensions that describe the buffer.
 */
#include "viewer/core/pixel_operations.h"

#include <cmath>

#include "viewer/core/display_mapping.h"

namespace vantreel {

bool DividePixels(std::vector<float>& pixels, float k) {
  // Only an exact zero is refused; the pixels are untouched then.
  if (k == 0.0f) return false;
  for (float& v : pixels) v /= k;
  return true;
}

void AddToPixels(std::vector<float>& pixels, float k) {
  for (float& v : pixels) v += k;
}

void BinImage2x2(std::vector<float>& pixels, int& width, int& height) {
  const int w = width / 2;
  const int h = height / 2;
  std::vector<float> binned(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Output row y reads source rows 2y and 2y+1 with the old width as stride. A width of 5 gives
    // w = 2, so column 4 is never read.
    const float* top = pixels.data() + static_cast<std::size_t>(2 * y) * width;
    const float* bottom = top + width;
    float* out = binned.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      out[x] = (top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1]) * 0.25f;
    }
  }
  pixels.swap(binned);
  width = w;
  height = h;
}

void ExchangeAxes(std::vector<float>& pixels, int& width, int& height) {
  // A mirror in x followed by a left rotation moves (x, y) to (y, x), and the rotation swaps width
  // and height.
  FlipImageX(pixels.data(), width, height);
  RotateImageLeft(pixels, width, height);
}

void RemoveSmallAndNegative(std::vector<float>& pixels) {
  for (float& v : pixels) {
    // Written as !(v >= 0.1) so that NaN, which fails every comparison, is replaced too.
    if (!(v >= 0.1f)) v = 1.0f;
  }
}

void Log10Pixels(std::vector<float>& pixels) {
  // For example, 100 becomes 2 * 10000 = 20000 and 0.1 becomes -10000.
  for (float& v : pixels) v = v > 0.0f ? std::log10(v) * 10000.0f : 0.0f;
}

}  // namespace vantreel
