// Commands that compute new pixel values of an image: division by and
// addition of a number, 2 x 2 binning, the exchange of the two axes, the
// replacement of small values and a logarithm.
//
// Images are width * height floats, row 0 first.
#pragma once

#include <vector>

namespace vantreel {

// v := v / k for every pixel; false (nothing changed) for k = 0.
bool DividePixels(std::vector<float>& pixels, float k);
// v := v + k for every pixel.
void AddToPixels(std::vector<float>& pixels, float k);

// Mean of every 2 x 2 block: the new size is width / 2 by height / 2
// (rounded toward zero, so an odd last column or row is dropped).
void BinImage2x2(std::vector<float>& pixels, int& width, int& height);

// Pixel (x, y) moves to (y, x); width and height are exchanged. The same as
// a mirror in x followed by a left rotation.
void ExchangeAxes(std::vector<float>& pixels, int& width, int& height);

// Every pixel that is not >= 0.1 (NaN included) becomes 1.0.
void RemoveSmallAndNegative(std::vector<float>& pixels);

// v := log10(v) * 10000 for v > 0; a pixel <= 0 or NaN, which has no
// logarithm, becomes 0.
void Log10Pixels(std::vector<float>& pixels);

}  // namespace vantreel
