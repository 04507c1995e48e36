// Convolution of an image with a square kernel, the three built-in 5 x 5
// kernels, and the PSF text file that "Get PSF" writes and "Conolve with
// custom PSF" reads.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vantreel {

// The kernel buffer's size, and so the most weights a PSF file may hold.
inline constexpr int kMaxKernelWeights = 4096;

// Convolves width x height `source` with an n x n kernel (n = 2 * half + 1,
// row order). The kernel is applied turned by 180 degrees: entry (r, c)
// weighs the pixel (x + half - c, y + half - r). Every linear position from
// pixel (half, half) to pixel (width - half - 1, height - half - 1) in row
// order is computed, summed over the kernel in order in single precision,
// so positions near the left and right edges take their window from the
// neighbouring row; the first `half` rows, the last `half` rows, and `half`
// pixels at each end of that span stay 0. With `removeNegatives` a negative
// sum becomes 0. Runs on all hardware threads; the result does not depend on
// their number.
std::vector<float> ConvolveImage(const std::vector<float>& source, const std::vector<float>& kernel,
                                 int width, int height, bool removeNegatives, int half);

// The built-in kernels, 25 values each in row order: "Kernel 1", "Kernel 2",
// "Kernel 2 FMHM".
const std::array<float, 25>& BuiltInKernel(int index);

// The PSF file of the box of side 2r + 1 centred on (x, y): the side with
// "%15.6f", then for each box row from the top n lines "%d %d %15.6f"
// (column, row, weight) and an empty line. Weight = (p - mean) / sum. The
// caller has checked that the box lies inside the image.
std::string FormatPsfFile(const std::vector<float>& pixels, int width, int x, int y, int r);

// Whether the box of radius r around (x, y) lies inside the image.
bool PsfBoxInside(int width, int height, int x, int y, int r);

enum class PsfReadStatus {
  Ok,
  NoSide,         // the first number is missing or not a positive size
  TooManyWeights, // more than kMaxKernelWeights weights
  EndsEarly,      // fewer than n * n groups of three numbers
};

struct PsfKernel {
  PsfReadStatus status = PsfReadStatus::Ok;
  int half = 0;                // h = (n - 1) / 2, rounded toward zero
  std::vector<float> kernel;   // the first (2h + 1)^2 weights
  long long weightsWanted = 0;
  long long weightsRead = 0;
};

// Reads a PSF file's text: n, then n * n groups of three numbers of which the
// third is the weight; line breaks do not matter.
PsfKernel ParsePsfFile(const std::string& text);

// The message for a refused PSF file named `path`.
std::string PsfReadMessage(const PsfKernel& psf, const std::string& path);

}  // namespace vantreel
