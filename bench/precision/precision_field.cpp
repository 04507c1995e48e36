/*
 * Builds the synthetic precision field used by the benchmarks. It places one random star field on
 * the sky and writes a dark pattern and a flat as 16-bit FITS. It then renders kFrames raw frames
 * with shifted pointing and varying seeing, each also stored dark-subtracted and flat-divided as a
 * 32-bit float FITS. The constructor picks isolated targets and four comparison stars. Evaluate
 * matches each frame's measurements to the true stars through Match, forms magnitudes relative to
 * the comparison mean, and sets their scatter against the CCD-equation limit built by LimitOnFrame
 * from BestApertureSigma. The temporary folder lasts as long as the object; the destructor removes
 * it.
 */
#include "bench/precision/precision_field.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/synthframe/ccd_limit.h"
#include "reducer/reduction/frame_image.h"
#include "common/text_format.h"

namespace precision {
namespace fs = std::filesystem;

namespace {

// Pads a shorter text with spaces, or cuts a longer one, to exactly one 80-character header card.
std::string Card(const std::string& text) {
  std::string card = text;
  card.resize(80, ' ');
  return card;
}

// "%-8s= " takes 10 characters and the value is right-aligned in 20 more, so the number always
// ends in column 30.
std::string NumberCard(const char* key, long long value) {
  return Card(tellwyn::FormatC("%-8s= %20lld", key, value));
}

}  // namespace

bool WriteFloatFits(const std::string& path, const std::vector<float>& pixels, int width, int height) {
  std::string header = Card("SIMPLE  =                    T") + NumberCard("BITPIX", -32) +
                       NumberCard("NAXIS", 2) + NumberCard("NAXIS1", width) + NumberCard("NAXIS2", height) +
                       Card("END");
  // Rounds up to whole 2880-byte blocks: six cards are 480 bytes, which become 2880.
  header.resize((header.size() + 2879) / 2880 * 2880, ' ');
  std::string data(pixels.size() * 4, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t bits;
    std::memcpy(&bits, &pixels[i], 4);
    // Writes the float's bits most significant byte first (b = 0 takes bits 24 to 31), the
    // big-endian order BITPIX -32 data is stored in.
    for (int b = 0; b < 4; ++b) data[4 * i + b] = static_cast<char>((bits >> (24 - 8 * b)) & 0xff);
  }
  data.resize((data.size() + 2879) / 2880 * 2880, '\0');
  std::ofstream out(path, std::ios::binary);
  out << header << data;
  // False if the file could not be opened or any write failed.
  return static_cast<bool>(out);
}

std::vector<Measurement> FromStarList(const std::vector<kestrune::StarListRecord>& records) {
  std::vector<Measurement> list;
  list.reserve(records.size());
  // Shifts the reducer's positions by 2 in x and 1 in y into the coordinates Match compares with
  // star position plus frame shift.
  for (const auto& r : records) list.push_back({r.x - 2.0, r.y - 1.0, r.mag});
  return list;
}

PrecisionField::PrecisionField() {
  // The process id in the folder name keeps simultaneous runs apart.
  folder_ = (fs::temp_directory_path() / ("bench_precision_" + std::to_string(::getpid()))).string();
  fs::create_directories(folder_);
  const size_t n = static_cast<size_t>(kSize) * kSize;

  // The stars, fixed on the sky; fluxes log-uniform over five magnitudes.
  for (const synth::SynthStar& s :
       synth::RandomStarField(kStars, kSize, kSize, 20.0, kMinFlux, kMaxFlux, 2.5, 7001))
    stars_.push_back({s.x, s.y, s.flux, false});
  // A star counts as isolated only if no other star lies within 16 px; the inner loop stops at the
  // first such neighbour.
  for (size_t i = 0; i < stars_.size(); ++i) {
    bool alone = true;
    for (size_t k = 0; k < stars_.size() && alone; ++k)
      if (k != i && std::hypot(stars_[i].x - stars_[k].x, stars_[i].y - stars_[k].y) < 16.0) alone = false;
    stars_[i].isolated = alone;
  }

  // Camera: a dark pattern of whole ADU, a vignetting flat with pixel ripple.
  synth::SynthRandom random(7002);
  darkPattern_.resize(n);
  for (float& d : darkPattern_) d = static_cast<float>(30 + static_cast<int>(20 * random.Uniform()));
  flatPattern_ = synth::MakeFlatPattern(kSize, kSize, 0.15, 0.01, 7003);
  double sum = 0.0;
  for (float f : flatPattern_) sum += f;
  flatMean_ = sum / static_cast<double>(n);
  std::vector<float> flatFrame(n);
  for (size_t i = 0; i < n; ++i) flatFrame[i] = 20000.0f * flatPattern_[i];
  synth::FrameHeader calHeader;
  calHeader.dateObs = "2004-05-12";
  calHeader.timeObs = "20:00:00";
  calHeader.filter = "V";
  calHeader.object = "PRECISION";
  darkPath_ = folder_ + "/dark.fits";
  flatPath_ = folder_ + "/flat.fits";
  synth::WriteFits16(darkPath_, darkPattern_, kSize, kSize, calHeader);
  synth::WriteFits16(flatPath_, flatFrame, kSize, kSize, calHeader);
  // What the reducer will divide by: the flat as stored (whole ADU).
  {
    kestrune::FloatImage stored;
    kestrune::ReadFloatImage(flatPath_, stored);
    double storedSum = 0.0;
    for (float f : stored.pixels) storedSum += f;
    for (size_t i = 0; i < n; ++i) flatPattern_[i] = stored.pixels[i] / 20000.0f;
    flatMean_ = storedSum / 20000.0 / static_cast<double>(n);
  }

  // The frames: seeing 2.3-2.7 px, pointing within +-3 px (any sub-pixel
  // phase), photon noise of stars, sky and dark, read noise.
  for (int f = 0; f < kFrames; ++f) {
    FieldFrame frame;
    // Seeing varies between frames, from 2.3 px up by at most 0.4 px.
    frame.fwhm = 2.3 + 0.4 * random.Uniform();
    frame.shiftX = 6.0 * random.Uniform() - 3.0;
    frame.shiftY = 6.0 * random.Uniform() - 3.0;
    std::vector<synth::SynthStar> scene;
    for (const FieldStar& s : stars_) scene.push_back({s.x + frame.shiftX, s.y + frame.shiftY, s.flux, frame.fwhm});
    synth::SynthFrameOptions options;
    options.width = options.height = kSize;
    options.sky = kSky;
    options.readNoise = kReadNoise;
    options.gain = 1.0;
    // A distinct fixed seed per frame gives each frame its own noise while keeping runs
    // reproducible.
    options.seed = 8000 + f;
    options.darkPattern = darkPattern_;
    options.flatPattern = flatPattern_;
    const auto pixels = synth::RenderFrame(scene, options);
    const std::string name = tellwyn::FormatC("/frame_%03d", f);
    frame.raw = folder_ + name + ".fits";
    frame.calibrated = folder_ + name + "_cal.fits";
    synth::FrameHeader header = calHeader;
    header.timeObs = "21:00:00";
    synth::WriteFits16(frame.raw, pixels, kSize, kSize, header);
    // The same calibration the reducer applies, for programs that have none.
    kestrune::FloatImage image;
    kestrune::ReadFloatImage(frame.raw, image);
    kestrune::FloatImage dark, flat;
    kestrune::ReadFloatImage(darkPath_, dark);
    kestrune::ReadFloatImage(flatPath_, flat);
    // Same order as the reducer: dark first, then flat, on the raw pixels.
    kestrune::SubtractDark(image.pixels.data(), dark.pixels.data(), n);
    kestrune::DivideByFlat(image.pixels.data(), flat.pixels.data(), n);
    WriteFloatFits(frame.calibrated, image.pixels, kSize, kSize);
    frames_.push_back(frame);
  }

  // Targets: isolated stars, away from the edges whatever the pointing.
  const double brightLimit = kMaxFlux / std::pow(10.0, 0.8);
  std::vector<int> usable;
  for (int i = 0; i < static_cast<int>(stars_.size()); ++i) {
    const FieldStar& s = stars_[i];
    // The 18 px margin leaves 15 px around a star even at the largest 3 px pointing shift.
    if (!s.isolated || s.x < 18 || s.y < 18 || s.x > kSize - 18 || s.y > kSize - 18) continue;
    usable.push_back(i);
  }
  // Comparison stars: the four usable stars nearest in flux to the middle of
  // the bright range, as an observer would pick well-exposed ones.
  std::vector<int> byClosenessToMiddle = usable;
  // The geometric mean of kMaxFlux and brightLimit is kMaxFlux / 10^0.4, one magnitude below the
  // brightest.
  const double middle = std::sqrt(kMaxFlux * brightLimit);
  std::sort(byClosenessToMiddle.begin(), byClosenessToMiddle.end(), [&](int a, int b) {
    return std::fabs(std::log(stars_[a].flux / middle)) < std::fabs(std::log(stars_[b].flux / middle));
  });
  // Needs at least four usable stars; the comparison set always has exactly four.
  comparisons_.assign(byClosenessToMiddle.begin(), byClosenessToMiddle.begin() + 4);
  std::vector<int> others;
  for (int i : usable)
    if (std::find(comparisons_.begin(), comparisons_.end(), i) == comparisons_.end()) others.push_back(i);
  for (int i : others)
    if (stars_[i].flux >= brightLimit) brightTargets_.push_back(i);
  std::vector<int> byFlux = others;
  std::sort(byFlux.begin(), byFlux.end(), [&](int a, int b) { return stars_[a].flux < stars_[b].flux; });
  // Integer halving: with 7 other stars the 3 faintest become faint targets.
  faintTargets_.assign(byFlux.begin(), byFlux.begin() + byFlux.size() / 2);
  std::vector<int> brightByFlux = brightTargets_;
  std::sort(brightByFlux.begin(), brightByFlux.end(), [&](int a, int b) { return stars_[a].flux < stars_[b].flux; });
  brightFaintHalf_.assign(brightByFlux.begin(), brightByFlux.begin() + brightByFlux.size() / 2);
}

PrecisionField::~PrecisionField() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::vector<int> PrecisionField::Match(int frame, const std::vector<Measurement>& measured) const {
  std::vector<int> match(measured.size(), -1);
  const FieldFrame& fr = frames_[frame];
  for (size_t m = 0; m < measured.size(); ++m) {
    // A measurement is matched to the nearest true star closer than 1.5 px, else it stays -1; two
    // measurements may match the same star.
    double best = 1.5;
    for (size_t s = 0; s < stars_.size(); ++s) {
      const double d = std::hypot(measured[m].x - stars_[s].x - fr.shiftX, measured[m].y - stars_[s].y - fr.shiftY);
      if (d < best) {
        best = d;
        match[m] = static_cast<int>(s);
      }
    }
  }
  return match;
}

double PrecisionField::BestApertureSigma(int s, int f) const {
  const FieldFrame& fr = frames_[f];
  const FieldStar& star = stars_[s];
  // The pixel under the star is clamped into the frame so that shifted positions near an edge
  // still index the patterns.
  const int px = std::clamp(static_cast<int>(std::lround(star.x + fr.shiftX)), 0, kSize - 1);
  const int py = std::clamp(static_cast<int>(std::lround(star.y + fr.shiftY)), 0, kSize - 1);
  const size_t p = static_cast<size_t>(py) * kSize + px;
  const double response = flatPattern_[p];
  // Per-pixel variance from sky scaled by the flat response, dark counts and read noise squared,
  // with gain 1 as in the rendering.
  const double perPixel = kSky * response + darkPattern_[p] + kReadNoise * kReadNoise;
  return synth::CcdLimitAtBestAperture(star.flux * response, fr.fwhm, perPixel).sigmaMag;
}

double PrecisionField::LimitOnFrame(int s, int f) const {
  double ensemble = 0.0;
  // Variance of the mean of the comparison magnitudes: sum of their variances over N². Four stars
  // at 0.002 mag give 1.6e-5 / 16 = 1e-6, that is 0.001 mag.
  for (int c : comparisons_) ensemble += std::pow(BestApertureSigma(c, f), 2);
  ensemble /= static_cast<double>(comparisons_.size() * comparisons_.size());
  // Target and ensemble errors add in quadrature.
  return std::sqrt(std::pow(BestApertureSigma(s, f), 2) + ensemble);
}

Scatter PrecisionField::Evaluate(const std::vector<std::vector<Measurement>>& measured,
                                 const std::vector<int>& targets) const {
  // mags[frame][star], NaN where the star was not measured.
  const double nan = std::nan("");
  std::vector<std::vector<double>> mags(frames_.size(), std::vector<double>(stars_.size(), nan));
  for (size_t f = 0; f < measured.size() && f < frames_.size(); ++f) {
    const std::vector<int> match = Match(static_cast<int>(f), measured[f]);
    for (size_t m = 0; m < match.size(); ++m)
      if (match[m] >= 0) mags[f][match[m]] = measured[f][m].mag;
  }
  Scatter result;
  double sumRatio = 0.0, sumScatter2 = 0.0, sumLimit2 = 0.0;
  for (int s : targets) {
    std::vector<double> diff;
    double limit2 = 0.0;
    for (size_t f = 0; f < frames_.size(); ++f) {
      double comparison = 0.0;
      // A frame counts for a target only if the target and all four comparison stars were measured
      // on it.
      bool complete = std::isfinite(mags[f][s]);
      for (int c : comparisons_) {
        complete = complete && std::isfinite(mags[f][c]);
        comparison += mags[f][c];
      }
      if (!complete) continue;
      diff.push_back(mags[f][s] - comparison / static_cast<double>(comparisons_.size()));
      limit2 += std::pow(LimitOnFrame(s, static_cast<int>(f)), 2);
    }
    // With 10 frames a target needs at least 9 usable ones (10 x 9 / 10); dropped targets add
    // nothing to the sums.
    if (diff.size() < frames_.size() * 9 / 10) continue;  // lost on too many frames
    double mean = 0.0;
    for (double d : diff) mean += d;
    mean /= static_cast<double>(diff.size());
    double var = 0.0;
    for (double d : diff) var += (d - mean) * (d - mean);
    // Sample standard deviation, dividing by n - 1.
    const double scatter = std::sqrt(var / static_cast<double>(diff.size() - 1));
    // The limit is the root mean square of the per-frame limits over the same frames as the
    // scatter.
    const double limit = std::sqrt(limit2 / static_cast<double>(diff.size()));
    ++result.stars;
    sumRatio += scatter / limit;
    sumScatter2 += scatter * scatter;
    sumLimit2 += limit * limit;
  }
  // With no qualifying target, the Scatter fields keep their default values.
  if (result.stars > 0) {
    result.meanRatio = sumRatio / result.stars;
    result.rmsScatter = std::sqrt(sumScatter2 / result.stars);
    result.rmsLimit = std::sqrt(sumLimit2 / result.stars);
  }
  return result;
}

}  // namespace precision
