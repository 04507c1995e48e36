/*
 * Convolves an image with a square kernel, splitting the run of computed positions into fixed
 * chunks that worker threads share. Each chunk sums the kernel entries in the same order whatever
 * the thread count, so results are repeatable. It also holds three built-in 5 x 5 kernels, and
 * writes and reads the PSF text file. That file begins with a side n, followed by n * n groups of
 * column, row and weight. The parser keeps only the weights, and only as many as fit a centred
 * square kernel.
 */
#include "viewer/core/convolution.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "viewer/core/parallel_slices.h"
#include "common/text_format.h"

namespace vantreel {

namespace {

// Positions are summed a chunk at a time, one kernel entry after another
// over the whole chunk: the per-position order of the sum stays the kernel
// order, and the inner loop is a plain multiply-add over contiguous values
// that the compiler vectorises. A chunk and its accumulator stay in cache.
constexpr std::size_t kChunk = 2048;
// Passed to ForEachSlice as the smallest number of chunks given to one slice.
constexpr std::size_t kMinChunksPerThread = 8;

// Three 5 x 5 kernels in row order; the second and third are symmetric under a half turn, so
// turning them round changes nothing.
const std::array<float, 25> kKernels[3] = {
    {-0.00858f, -0.12686f, -0.1157f,   -0.2226f,  -0.00858f,  //
     -0.21522f, 0.080153f, 0.3052f,    0.015782f, -0.16487f,  //
     -0.19925f, 0.22713f,  0.66431f,   0.24982f,  -0.062192f,  //
     -0.2063f,  0.073792f, 0.27414f,   0.023173f, -0.15552f,  //
     -0.00858f, -0.11861f, -0.094051f, -0.19802f, -0.00858f},
    {0.0f,       -0.11582f,  -0.10915f, -0.11582f,  0.0f,       //
     -0.11582f,  -0.024946f, 0.1714f,   -0.024946f, -0.11582f,  //
     -0.10915f,  0.1714f,    0.6f,      0.1714f,    -0.10915f,  //
     -0.11582f,  -0.024946f, 0.1714f,   -0.024946f, -0.11582f,  //
     0.0f,       -0.11582f,  -0.10915f, -0.11582f,  0.0f},
    {-0.03832165f, -0.03075655f, -0.02309424f, -0.03075655f, -0.03832165f,  //
     -0.03075655f, 0.01744532f,  0.06626652f,  0.01744532f,  -0.03075655f,  //
     -0.02309424f, 0.06626652f,  0.1567755f,   0.06626652f,  -0.02309424f,  //
     -0.03075655f, 0.01744532f,  0.06626652f,  0.01744532f,  -0.03075655f,  //
     -0.03832165f, -0.03075655f, -0.02309424f, -0.03075655f, -0.03832165f},
};

}  // namespace

std::vector<float> ConvolveImage(const std::vector<float>& source, const std::vector<float>& kernel,
                                 int width, int height, bool removeNegatives, int half) {
  const long long W = width;
  const long long H = height;
  // The result is sized before the checks, so a refused call still returns a zero image of the
  // full size; max guards a negative product.
  std::vector<float> result(static_cast<std::size_t>(std::max(0LL, W * H)), 0.0f);
  const int n = 2 * half + 1;
  const std::size_t entries = static_cast<std::size_t>(n) * n;
  if (half < 0 || kernel.size() < entries || W <= 0 || H <= 0) return result;
  // Example: width 10, height 8, half 2 gives first = 22 and last = 6 * 10 - 2 - 1 = 57, a span of
  // 36.
  const long long first = half * W + half;
  const long long last = (H - half) * W - half - 1;  // inclusive
  // This happens when the image is too small for the kernel, for example height 4 with half 2; the
  // result then stays all zeros.
  if (last < first) return result;

  std::vector<long long> offsets;
  offsets.reserve(entries);
  for (int i = -half; i <= half; ++i) {
    // Because first - half * W - half is 0 and last + half * W + half is W * H - 1, every read
    // stays inside a W x H source.
    for (int j = -half; j <= half; ++j) offsets.push_back(i * W + j);
  }
  // weights[k] multiplies source[q + offsets[k]]: the kernel turned round.
  std::vector<float> weights(entries);
  // Example: with n = 5, weights[0] is kernel[24].
  for (std::size_t k = 0; k < entries; ++k) weights[k] = kernel[entries - 1 - k];

  const std::size_t span = static_cast<std::size_t>(last - first + 1);
  const std::size_t chunks = (span + kChunk - 1) / kChunk;
  const float* src = source.data();
  float* out = result.data();
  ForEachSlice(chunks, kMinChunksPerThread, [&](std::size_t c0, std::size_t c1) {
    // One accumulator per slice, reused for each of its chunks.
    std::vector<float> accumulator(kChunk);
    for (std::size_t c = c0; c < c1; ++c) {
      const long long start = first + static_cast<long long>(c * kChunk);
      // Only the last chunk can be shorter, for example the single chunk of 36 in the example
      // above.
      const std::size_t length = std::min(kChunk, span - c * kChunk);
      float* __restrict acc = accumulator.data();
      std::fill(acc, acc + length, 0.0f);
      for (std::size_t k = 0; k < entries; ++k) {
        const float w = weights[k];
        const float* __restrict s = src + start + offsets[k];
        // Each position receives the entries in k order, which keeps its sum independent of how
        // chunks are split among threads.
        for (std::size_t t = 0; t < length; ++t) acc[t] += w * s[t];
      }
      float* __restrict target = out + start;
      if (removeNegatives) {
        for (std::size_t t = 0; t < length; ++t) target[t] = acc[t] < 0.0f ? 0.0f : acc[t];
      } else {
        std::copy(acc, acc + length, target);
      }
    }
  });
  return result;
}

const std::array<float, 25>& BuiltInKernel(int index) {
  // Out-of-range indices take the nearest kernel: -1 gives the first, 5 the third.
  return kKernels[std::clamp(index, 0, 2)];
}

bool PsfBoxInside(int width, int height, int x, int y, int r) {
  // Each side of the box must stay inside the image; a negative r is refused.
  return r >= 0 && x - r >= 0 && x + r < width && y - r >= 0 && y + r < height;
}

// Example: r = 1 gives n = 3, nine lines, and mean = sum / 9. Since the weights are (p - mean) /
// sum, they add up to 0 apart from rounding.
std::string FormatPsfFile(const std::vector<float>& pixels, int width, int x, int y, int r) {
  const int n = 2 * r + 1;
  double sum = 0.0;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      sum += pixels[static_cast<std::size_t>(y + dy) * width + (x + dx)];
    }
  }
  const double mean = sum / (static_cast<double>(n) * n);
  std::string text = tellwyn::FormatC("%15.6f\n", static_cast<double>(n));
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      const double p = pixels[static_cast<std::size_t>(y + dy) * width + (x + dx)];
      // The column and row are absolute image coordinates; ParsePsfFile reads them but keeps only
      // the third number.
      text += tellwyn::FormatC("%d %d %15.6f\n", x + dx, y + dy, (p - mean) / sum);
    }
    text += "\n";
  }
  return text;
}

PsfKernel ParsePsfFile(const std::string& text) {
  PsfKernel psf;
  std::istringstream words(text);
  std::string word;
  // Yields an empty optional once the words run out; otherwise the result of ParseDouble.
  auto next = [&]() -> std::optional<double> {
    if (!(words >> word)) return std::nullopt;
    return tellwyn::ParseDouble(word);
  };
  const std::optional<double> side = next();
  // NaN, infinities and sides below 1 are refused.
  if (!side || !std::isfinite(*side) || *side < 1.0) {
    psf.status = PsfReadStatus::NoSide;
    return psf;
  }
  const double n = *side;
  const double wanted = std::trunc(n * n);
  // The cap keeps the cast to long long in range for huge sides; the limit check below refuses
  // such values anyway.
  psf.weightsWanted = wanted > 1e12 ? static_cast<long long>(1e12) : static_cast<long long>(wanted);
  if (psf.weightsWanted > kMaxKernelWeights) {
    psf.status = PsfReadStatus::TooManyWeights;
    return psf;
  }
  // Example: n = 4 gives 16 weights wanted but half = 1, so only the first 9 become the kernel.
  psf.half = static_cast<int>((n - 1.0) * 0.5);
  std::vector<float> weights;
  for (long long g = 0; g < psf.weightsWanted; ++g) {
    std::optional<double> value;
    // A group counts only when all three numbers are read; the value kept is the third.
    for (int part = 0; part < 3; ++part) {
      value = next();
      if (!value) break;
    }
    if (!value) break;
    weights.push_back(static_cast<float>(*value));
  }
  psf.weightsRead = static_cast<long long>(weights.size());
  if (psf.weightsRead < psf.weightsWanted) {
    psf.status = PsfReadStatus::EndsEarly;
    return psf;
  }
  const std::size_t used = static_cast<std::size_t>(2 * psf.half + 1) * (2 * psf.half + 1);
  // Only shrinks: 2h + 1 is at most n, so (2h + 1)^2 is at most the weights read.
  weights.resize(used);
  psf.kernel = std::move(weights);
  return psf;
}

// Every refused status names the file; Ok gives an empty message.
std::string PsfReadMessage(const PsfKernel& psf, const std::string& path) {
  switch (psf.status) {
    case PsfReadStatus::Ok:
      return {};
    case PsfReadStatus::NoSide:
      return path + ": the PSF file does not begin with the side of its box.";
    case PsfReadStatus::TooManyWeights:
      return path + ": the PSF file holds " + std::to_string(psf.weightsWanted) +
             " weights, more than the " + std::to_string(kMaxKernelWeights) + " a kernel can take.";
    case PsfReadStatus::EndsEarly:
      return path + ": the PSF file ends early: " + std::to_string(psf.weightsRead) + " of " +
             std::to_string(psf.weightsWanted) + " weights.";
  }
  return {};
}

}  // namespace vantreel
