#include "reducer/reduction/exact_photometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "common/text_format.h"
#include "reducer/reduction/aperture_flux.h"
#include "reducer/reduction/star_detection.h"
#include "tools/synthframe/synth_frame.h"

namespace kestrune {
namespace {

constexpr int kSize = 64;

// One star at (x, y) on a 64 x 64 frame, measured the way ReduceFrame does:
// sky and profile fits at the peak pixel.
struct MeasuredStar {
  std::vector<float> image;
  StarCandidate candidate;
};

MeasuredStar RenderAndMeasure(double x, double y, double flux, const synth::SynthFrameOptions& options,
                              const PhotometrySettings& settings) {
  MeasuredStar star;
  star.image = synth::RenderFrame({{x, y, flux, 2.5}}, options);
  int column = static_cast<int>(std::lround(x)), row = static_cast<int>(std::lround(y));
  // Start from the brightest pixel near the star, as the scan would.
  float best = -1e30f;
  for (int j = row - 1; j <= row + 1; ++j)
    for (int i = column - 1; i <= column + 1; ++i)
      if (star.image[j * kSize + i] > best) {
        best = star.image[j * kSize + i];
        star.candidate.column = i;
        star.candidate.row = j;
      }
  MeasureCandidate(star.image.data(), kSize, kSize, star.candidate.column, star.candidate.row, settings,
                   star.candidate, nullptr);
  return star;
}

synth::SynthFrameOptions NoiselessOptions() {
  synth::SynthFrameOptions options;
  options.width = options.height = kSize;
  options.sky = 100.0;
  options.readNoise = 0.0;
  options.poissonNoise = false;
  return options;
}

double Spread(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  return (*high - *low) / mean;
}

// The width of the test star as the profile fits measure it.
float MeasuredFwhm() {
  static const float fwhm = [] {
    PhotometrySettings settings;
    return RenderAndMeasure(32.0, 32.0, 50000.0, NoiselessOptions(), settings).candidate.meanFwhm;
  }();
  return fwhm;
}

TEST(ExactPhotometry, FluxDoesNotDependOnTheSubPixelPosition) {
  const PhotometrySettings settings;
  RunOptions fixed3;  // the default mode with a fixed 3 px radius for comparison
  fixed3.autoAperture = 0;
  const double radius = kExactApertureFwhmFactor * MeasuredFwhm();
  std::vector<double> exactFlux, fixedFlux;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double x = 31.0 + 0.25 * i, y = 30.0 + 0.25 * j;
      const MeasuredStar star = RenderAndMeasure(x, y, 50000.0, NoiselessOptions(), settings);
      StarListRecord record;
      ASSERT_TRUE(MeasureExactAperture(star.image.data(), kSize, kSize, star.candidate, radius, MeasuredFwhm(),
                                       settings, record));
      exactFlux.push_back(std::pow(10.0, -0.4 * record.mag));
      const StarCandidate& c = star.candidate;
      fixedFlux.push_back(ApertureFlux(star.image.data(), kSize, kSize, c.sky, c.column, c.row,
                                       ApertureRadius(settings, fixed3, c.meanFwhm)));
    }
  tellwyn::PrintC("flux spread over 16 positions: exact %.5f, peak-pixel 3 px %.5f\n", Spread(exactFlux),
                  Spread(fixedFlux));
  EXPECT_LT(Spread(exactFlux), 0.001);
  // The peak-pixel aperture: the light crossing its edge changes with the
  // sub-pixel position.
  EXPECT_GT(Spread(fixedFlux), 0.01);
}

TEST(ExactPhotometry, ErrorColumnMatchesTheScatterOfNoisyFrames) {
  // A star of known flux on a known sky with photon and read noise, gain 2:
  // the error written for each frame must match the scatter of the measured
  // magnitudes over many noise realisations.
  PhotometrySettings settings;
  settings.gain = 2.0f;
  settings.readNoise = 12.0f;  // electrons: 6 ADU at gain 2
  synth::SynthFrameOptions options = NoiselessOptions();
  options.sky = 500.0;
  options.poissonNoise = true;
  options.gain = 2.0;
  options.readNoise = 6.0;
  const double radius = kExactApertureFwhmFactor * MeasuredFwhm();
  const int realisations = 400;
  std::vector<double> mags;
  double errSum = 0.0;
  for (int k = 0; k < realisations; ++k) {
    options.seed = 1000 + k;
    const MeasuredStar star = RenderAndMeasure(32.3, 31.6, 15000.0, options, settings);
    StarListRecord record;
    ASSERT_TRUE(MeasureExactAperture(star.image.data(), kSize, kSize, star.candidate, radius, MeasuredFwhm(),
                                     settings, record));
    mags.push_back(record.mag);
    errSum += record.err;
  }
  double mean = 0.0;
  for (double m : mags) mean += m;
  mean /= realisations;
  double var = 0.0;
  for (double m : mags) var += (m - mean) * (m - mean);
  const double scatter = std::sqrt(var / (realisations - 1));
  const double meanErr = errSum / realisations;
  tellwyn::PrintC("measured scatter %.5f mag, mean error column %.5f mag\n", scatter, meanErr);
  // 400 realisations estimate the scatter to about 3.5 %.
  EXPECT_NEAR(meanErr / scatter, 1.0, 0.1);
}

TEST(MedianFwhm, OddEvenAndEmpty) {
  auto candidates = [](std::vector<float> widths) {
    std::vector<StarCandidate> list(widths.size());
    for (size_t i = 0; i < widths.size(); ++i) list[i].meanFwhm = widths[i];
    return list;
  };
  EXPECT_EQ(MedianFwhm({}), 0.0f);
  EXPECT_FLOAT_EQ(MedianFwhm(candidates({2.9f, 2.1f, 3.5f})), 2.9f);
  EXPECT_FLOAT_EQ(MedianFwhm(candidates({3.0f, 2.0f, 2.4f, 3.9f})), 2.7f);
  EXPECT_FLOAT_EQ(MedianFwhm(candidates({2.5f})), 2.5f);
}

TEST(FrameApertureRadius, FactorOfTheMedianOrTheFixedRadius) {
  PhotometrySettings settings;
  settings.fixedAperture = 3.7f;
  RunOptions options;
  options.exactAperture = 1;
  EXPECT_FLOAT_EQ(FrameApertureRadius(settings, options, 2.6f), kExactApertureFwhmFactor * 2.6f);
  options.autoAperture = 0;
  EXPECT_FLOAT_EQ(FrameApertureRadius(settings, options, 2.6f), 3.7f);
}

TEST(ApertureCentre, FittedOffsetsWithinOnePixelOnly) {
  struct Case {
    float dx, dy;
    double xc, yc;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.3f, -0.45f, 20.3, 9.55}, {1.0f, -1.0f, 21.0, 9.0}, {1.6f, 0.2f, 20.0, 10.2},
      {nan, 0.1f, 20.0, 10.1},    {-0.2f, -35.0f, 19.8, 10.0},
  };
  for (const Case& c : cases) {
    StarCandidate candidate;
    candidate.column = 20;
    candidate.row = 10;
    candidate.dx = c.dx;
    candidate.dy = c.dy;
    double xc = 0, yc = 0;
    ApertureCentre(candidate, xc, yc);
    EXPECT_NEAR(xc, c.xc, 1e-6) << c.dx;
    EXPECT_NEAR(yc, c.yc, 1e-6) << c.dy;
  }
}

TEST(ExactPhotometry, FrameMeasurementMatchesSingleStarsAndSkipsNonPositiveFlux) {
  // Two stars, one in the middle and one whose sky annulus is cut by the
  // image edge (so its sky level rests on fewer pixels and its error is
  // larger), measured as a frame and one by one.
  PhotometrySettings settings;
  settings.readNoise = 10.0f;
  RunOptions exact;
  exact.exactAperture = 1;
  synth::SynthFrameOptions options = NoiselessOptions();
  options.sky = 3000.0;  // the sky's noise matters as much as the star's
  // The same sub-pixel phase, so both measure the same flux.
  const std::vector<synth::SynthStar> stars = {{30.4, 33.2, 40000.0, 2.5}, {7.4, 40.2, 40000.0, 2.5}};
  const std::vector<float> image = synth::RenderFrame(stars, options);
  std::vector<StarCandidate> candidates(2);
  for (int k = 0; k < 2; ++k)
    MeasureCandidate(image.data(), kSize, kSize, static_cast<int>(std::lround(stars[k].x)),
                     static_cast<int>(std::lround(stars[k].y)), settings, candidates[k], nullptr);
  const auto records = MeasureExactApertures(image.data(), kSize, kSize, candidates, settings, exact);
  ASSERT_EQ(records.size(), 2u);
  const float frameFwhm = MedianFwhm(candidates);
  for (int k = 0; k < 2; ++k) {
    StarListRecord single;
    ASSERT_TRUE(MeasureExactAperture(image.data(), kSize, kSize, candidates[k],
                                     kExactApertureFwhmFactor * frameFwhm, frameFwhm, settings, single));
    EXPECT_EQ(records[k].mag, single.mag) << k;
    EXPECT_EQ(records[k].err, single.err) << k;
    const StarCandidate& c = candidates[k];
    EXPECT_FLOAT_EQ(records[k].x, c.column + 2.0f + c.dx);
    EXPECT_FLOAT_EQ(records[k].y, c.row + 1.0f + c.dy);
    EXPECT_FLOAT_EQ(records[k].fwhm, c.meanFwhm);
    EXPECT_FLOAT_EQ(records[k].shift, c.shift);
    // The corrected flux is the light of the star inside a continuous circle.
    const double radius = kExactApertureFwhmFactor * frameFwhm;
    const double sigma2 = 2.5 * 2.5 / (8 * std::log(2.0));
    EXPECT_NEAR(std::pow(10.0, -0.4 * records[k].mag), 40000.0 * (1 - std::exp(-radius * radius / (2 * sigma2))),
                40000.0 * 0.005)
        << k;
  }
  EXPECT_GT(records[1].err, records[0].err);
  // Plain sky at the same places: no flux, no record.
  const std::vector<float> sky(kSize * kSize, 3000.0f);
  EXPECT_TRUE(MeasureExactApertures(sky.data(), kSize, kSize, candidates, settings, exact).empty());
}

}  // namespace
}  // namespace kestrune
