#include "star_detection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gaussian_fit.h"
#include "local_sky.h"

namespace kestrune {

const float kDetectionKernel[5][5] = {
    {-0.0383216515f, -0.0307565499f, -0.0230942406f, -0.0307565499f, -0.0383216515f},
    {-0.0307565499f, 0.0174453203f, 0.0662665218f, 0.0174453203f, -0.0307565499f},
    {-0.0230942406f, 0.0662665218f, 0.156775504f, 0.0662665218f, -0.0230942406f},
    {-0.0307565499f, 0.0174453203f, 0.0662665218f, 0.0174453203f, -0.0307565499f},
    {-0.0383216515f, -0.0307565499f, -0.0230942406f, -0.0307565499f, -0.0383216515f},
};

void FilterImage(const float* image, int width, int height, float* filtered) {
  const long long w = width;
  const long long total = w * height;
  for (long long p = 0; p < total; ++p) filtered[p] = 0.0f;
  const long long first = 2 * w + 2;
  const long long last = w * (height - 2) - 2;  // exclusive
  for (long long p = first; p < last; ++p) {
    float sum = 0.0f;
    for (int dy = -2; dy <= 2; ++dy) {
      const float* rowPtr = image + p + dy * w;
      const float* k = kDetectionKernel[dy + 2];
      sum += k[0] * rowPtr[-2];
      sum += k[1] * rowPtr[-1];
      sum += k[2] * rowPtr[0];
      sum += k[3] * rowPtr[1];
      sum += k[4] * rowPtr[2];
    }
    filtered[p] = sum;
  }
}

void NoiseHistogram(const float* filtered, std::size_t count, double bins[100]) {
  for (int i = 0; i < 100; ++i) bins[i] = 0.0;
  for (std::size_t p = 0; p < count; ++p) {
    const float f = std::floor(filtered[p]);
    if (std::fabs(f) < 50.0f) bins[static_cast<int>(f) + 50] += 1.0;
  }
}

bool MeasureNoiseLevel(const float* filtered, std::size_t count, NoiseLevel& noise,
                       const std::atomic<bool>* abort) {
  double bins[100];
  NoiseHistogram(filtered, count, bins);
  double x[100], sigma[100];
  for (int i = 0; i < 100; ++i) {
    x[i] = i - 49.5;
    sigma[i] = 0.1;
  }
  GaussianData data{x, bins, sigma, 100};
  GaussianParams start;
  start.amplitude = bins[49];
  start.center = 0.0;
  start.sigma = 10.0;
  GaussianParams result;
  if (FitGaussian(data, start, false, result, abort) == FitStatus::Aborted) return false;
  noise.background = static_cast<float>(result.center);
  noise.level = static_cast<float>(2.35482 * result.sigma);
  return true;
}

void MeasureCandidate(const float* image, int width, int height, int column, int row,
                      const PhotometrySettings& settings, StarCandidate& candidate,
                      const std::function<void()>& onFitAborted, const std::atomic<bool>* abort) {
  const int u = settings.psfFitRadius;
  const int n = u >= 0 ? 2 * u + 1 : 0;  // a negative radius (taken as typed) fits nothing
  const long long w = width;
  const long long total = w * height;
  const long long p = static_cast<long long>(row) * w + column;
  std::vector<double> x(n), y(n), sigma(n, 1.0);
  for (int i = 0; i < n; ++i) x[i] = i - u;

  candidate.column = column;
  candidate.row = row;
  candidate.sky = LocalSky(image, width, height, static_cast<float>(column),
                           static_cast<float>(row), settings.innerSkyRadius,
                           settings.outerSkyRadius);
  candidate.dx = candidate.dy = 0.0f;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < n; ++i) {
      const long long o = i - u;
      long long q;
      switch (k) {
        case 0: q = p + o; break;
        case 1: q = p + o * w; break;
        case 2: q = p + o * w + o; break;
        default: q = p + o - o * w; break;
      }
      y[i] = (q > 0 && q < total) ? image[q] - candidate.sky : 0.0;
    }
    GaussianData data{x.data(), y.data(), sigma.data(), static_cast<std::size_t>(n)};
    GaussianParams start;
    start.amplitude = image[p] - candidate.sky;
    start.center = 0.0;
    start.sigma = settings.expectedFwhm * 0.36;
    GaussianParams result;
    candidate.fwhm[k] = 0.0f;
    if (FitGaussian(data, start, true, result, abort) == FitStatus::Aborted) {
      if (onFitAborted) onFitAborted();
      candidate.dx = candidate.dy = 0.0f;
      continue;
    }
    if (k == 0) candidate.dx = static_cast<float>(result.center);
    if (k == 1) candidate.dy = static_cast<float>(result.center);
    // Diagonal cut points lie 1.4142 px apart.
    const float scale = k < 2 ? 1.0f : 1.4142f;
    candidate.fwhm[k] = static_cast<float>(result.sigma) * scale * 2.35482f;
  }
  candidate.shift = std::sqrt(candidate.dx * candidate.dx + candidate.dy * candidate.dy);
  candidate.meanFwhm =
      (candidate.fwhm[0] + candidate.fwhm[1] + candidate.fwhm[2] + candidate.fwhm[3]) * 0.25f;
}

void ScanCandidates(const float* image, const float* filtered, int width, int height,
                    const PhotometrySettings& settings, const NoiseLevel& noise,
                    const std::function<void(const StarCandidate&)>& onCandidate,
                    const std::function<void()>& onFitAborted, const std::atomic<bool>* abort) {
  const long long w = width;
  const long long total = w * height;
  const int u = settings.psfFitRadius;
  const float threshold = settings.detectionThreshold * noise.level + noise.background;
  // Clamped so that a negative fit radius, taken as typed, cannot leave the image.
  const long long first = std::max(0LL, (w + 1) * u);
  const long long last = std::min(total, total - (w + 1) * u);  // exclusive
  StarCandidate candidate;
  for (long long p = first; p < last; ++p) {
    const float value = filtered[p];
    if (!(value > threshold)) continue;
    if (image[p] > settings.saturationLevel) continue;
    bool isMaximum = true;
    for (int dy = -1; dy <= 1 && isMaximum; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const long long q = p + dy * w + dx;
        if (q < 0 || q >= total) continue;
        if (filtered[q] > value) {
          isMaximum = false;
          break;
        }
      }
    }
    if (!isMaximum) continue;
    const int row = static_cast<int>(p / w);
    const int column = static_cast<int>(p - row * w);
    if (!(u < row && row < height - u && u < column && column < width - u)) continue;
    MeasureCandidate(image, width, height, column, row, settings, candidate, onFitAborted, abort);
    onCandidate(candidate);
  }
}

}  // namespace kestrune
