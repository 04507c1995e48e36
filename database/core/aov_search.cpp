/*
 * Runs the AoV period search over a field's stars. BuildAovSeries turns one star's cells into a
 * time-ordered series with weights 1/err². ScanFrequencies evaluates the statistic over an even
 * frequency grid, kAovLanes frequencies per kernel call. SearchAovSeries refines the grid's best
 * peak by golden-section search, tests its multiples and attaches a false-alarm probability.
 * RunAoVSearch builds the series of the shown stars and refuses grids that are too large. It then
 * shares the stars among worker threads while the calling thread reports progress and polls for
 * cancelling. Finally it marks the variables, writes their light curves and writes the results
 * file.
 */
#include "database/core/aov_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "database/core/aov_kernel.h"
#include "database/core/aov_results_file.h"
#include "database/core/aov_significance.h"
#include "database/core/exports.h"
#include "common/atomic_file.h"
#include "database/core/folders.h"
#include "database/core/star_file_names.h"
#include "common/text_format.h"

namespace morvane {

namespace fs = std::filesystem;
using detail::AovWork;
using detail::kAovLanes;

// `blockStart` must be the first cell of `star`'s block, as BlockStarts gives it, and the block
// holds db.counts[star] cells.
AovSeries BuildAovSeries(const PhotometryDatabase& db, int32_t star, int64_t blockStart, float magnitudeOffset) {
  AovSeries series;
  const int32_t count = db.counts[star];
  // Time order: walk the observations and pick the star's cell in each.
  std::vector<int64_t> cellOfObservation(db.observationTimes.size(), -1);
  for (int64_t c = blockStart; c < blockStart + count; ++c) {
    int32_t o = db.cells[c].observation;
    // Observation indexes outside the stored times are ignored. When two cells of the block name
    // the same observation, only the first is used.
    if (o >= 0 && o < db.ObservationCount() && cellOfObservation[o] < 0) cellOfObservation[o] = c;
  }
  for (size_t o = 0; o < cellOfObservation.size(); ++o) {
    if (cellOfObservation[o] < 0) continue;
    const DatabaseCell& cell = db.cells[cellOfObservation[o]];
    // A NaN error fails the `> 0` test and an infinite one fails isfinite, so every kept weight is
    // finite and positive. For example, err 0.02 gives w = 2500.
    if (!(cell.err > 0.0f) || !std::isfinite(cell.err)) continue;
    series.t.push_back(db.observationTimes[o] + 2450000.0);
    series.m.push_back(static_cast<double>(cell.mag + magnitudeOffset));
    series.w.push_back(1.0 / (static_cast<double>(cell.err) * cell.err));
  }
  return series;
}

namespace {

// cf = r zⁿʰ for one point, z raised to the nh-th power by repeated
// multiplication: every path forms it this way, so all give the same numbers.
inline void ScaledPower(double r, double zr, double zi, int nh, double& cfr, double& cfi) {
  // With nh = 0 the loop does not run and cf = r.
  double pr = 1.0, pi = 0.0;
  for (int h = 0; h < nh; ++h) {
    const double a = pr * zr - pi * zi;
    pi = pr * zi + pi * zr;
    pr = a;
  }
  cfr = r * pr;
  cfi = r * pi;
}

}  // namespace

double AovStatistic(double omega, const double* r, const double* s, const double* w, int n, int npar,
                    double total) {
  // An empty series or a non-positive npar gives 0 without touching the kernel.
  if (n <= 0 || npar <= 0) return 0.0;
  // For npar = 2h + 1 this is floor(h + 0.1) = h; npar 5 gives nh 2.
  const int nh = static_cast<int>(std::floor(npar * 0.5 - 0.4));
  // Eight arrays of n doubles: z, cf, and the four work arrays the single-lane kernel needs.
  std::vector<double> buf(8 * static_cast<size_t>(n));
  double* zr = buf.data();
  double* zi = zr + n;
  double* cfr = zi + n;
  double* cfi = cfr + n;
  // cf = r zⁿʰ by multiplication, as the periodogram's blocks form it.
  for (int i = 0; i < n; ++i) {
    zr[i] = std::cos(omega * s[i]);
    zi[i] = std::sin(omega * s[i]);
    ScaledPower(r[i], zr[i], zi[i], nh, cfr[i], cfi[i]);
  }
  AovWork work{cfi + n, cfi + 2 * n, cfi + 3 * n, cfi + 4 * n};
  double theta = 0.0;
  detail::AovStatisticSingle(n, npar, w, zr, zi, cfr, cfi, work, total, &theta);
  return theta;
}

namespace {

// What one scan of the frequency grid finds.
struct FrequencyScan {
  double best = 0.0, worst = 1000.0;
  double bestFrequency = 0.0;  // cycles per day (fmin when nothing beat 0)
  int64_t frequencies = 0;     // nf, the trial frequencies
  double span = 0.0;           // tmax - tmin, days
  double meanFraction = 0.0;   // share of Σ w r² the constant term explains
  std::vector<double> s, r;    // times from the first, residuals from the mean
  double total = 0.0;          // Σ w r²
};

// Tries the frequencies fmin + i * step and, when `thetas` is given, keeps
// the statistic of each.
FrequencyScan ScanFrequencies(double fmax, double fmin, const double* t, const double* m, const double* w, int n,
                              int npar, double accuracy, std::vector<double>* thetas) {
  FrequencyScan scan;
  // The mean is unweighted. The residuals r are taken from it.
  double tmin = 1e22, tmax = -1e22, mean = 0.0;
  for (int i = 0; i < n; ++i) {
    if (t[i] < tmin) tmin = t[i];
    if (t[i] > tmax) tmax = t[i];
    mean += m[i];
  }
  if (n > 0) mean /= n;
  std::vector<double> s(n), r(n);
  double total = 0.0, weightSum = 0.0, weightedResidual = 0.0;
  for (int i = 0; i < n; ++i) {
    s[i] = t[i] - tmin;
    r[i] = m[i] - mean;
    total += w[i] * r[i] * r[i];
    weightSum += w[i];
    weightedResidual += w[i] * r[i];
  }
  // Σ w (r − r̄w)² = total − (Σ w r)² / Σ w, so this is the share of `total` that fitting the
  // weighted mean instead of the plain mean removes. It stays 0 when total or Σ w is 0.
  if (total > 0.0 && weightSum > 0.0) scan.meanFraction = weightedResidual * weightedResidual / (weightSum * total);
  scan.span = n > 0 ? tmax - tmin : 0.0;
  // Worked case: accuracy 1 and a 200-day span give a step of 0.005 cycles per day. With fmin 0.01
  // and fmax 10 that makes 1998 trial frequencies, fmin + i·step for i < 1998. A zero span makes
  // the step infinite and the count 0.
  const double step = accuracy / (tmax - tmin);
  const double frequencies = (fmax - fmin) / step;
  // Guard the conversion: NaN, negative or absurd counts try nothing.
  const int64_t nf = (n > 0 && frequencies >= 1.0 && frequencies < 4e18) ? static_cast<int64_t>(frequencies) : 0;
  scan.frequencies = nf;
  const double pi = 2.0 * std::asin(1.0);
  const double omega0 = 2.0 * pi * fmin;
  const double dOmega = 2.0 * pi * step;
  // bestOmega starts at fmin, so fmin is reported when no θ exceeds 0. With no frequency tried,
  // best stays 0 and worst 1000, so best − worst is −1000.
  double best = 0.0, worst = 1000.0, bestOmega = omega0;
  if (thetas) {
    thetas->clear();
    thetas->reserve(static_cast<size_t>(nf));
  }

  if (nf > 0) {
    const int nh = static_cast<int>(std::floor(npar * 0.5 - 0.4));
    const size_t size = static_cast<size_t>(n) * kAovLanes;
    // Ten arrays of n·kAovLanes doubles: z, cf, the block step dz, and the kernel's four work
    // arrays.
    std::vector<double> buf(10 * size);
    double* zr = buf.data();
    double* zi = zr + size;
    double* cfr = zi + size;
    double* cfi = cfr + size;
    double* dzr = cfi + size;  // exp(i lanes Δω s): advances z by one block
    double* dzi = dzr + size;
    AovWork work{dzi + size, dzi + 2 * size, dzi + 3 * size, dzi + 4 * size};
    for (int i = 0; i < n; ++i) {
      // Lane l holds frequency first + l. Each block moves every lane on by kAovLanes steps, so
      // one factor exp(i·kAovLanes·Δω·s) per point serves all lanes.
      const double c = std::cos(kAovLanes * dOmega * s[i]), sn = std::sin(kAovLanes * dOmega * s[i]);
      for (int l = 0; l < kAovLanes; ++l) {
        dzr[i * kAovLanes + l] = c;
        dzi[i * kAovLanes + l] = sn;
      }
    }
    // z is advanced by multiplication and recomputed exactly every few
    // blocks, which keeps its rounding drift far below 1e-12.
    constexpr int64_t kExactEvery = 16;
    double theta[kAovLanes];
    // The last block may run past nf. Its extra lanes are computed but ignored by the test at the
    // result loop.
    for (int64_t block = 0; block * kAovLanes < nf; ++block) {
      const int64_t first = block * kAovLanes;
      // Blocks 0, 16, 32, … take z from cos and sin directly; the blocks between multiply the
      // previous z by dz.
      if (block % kExactEvery == 0) {
        for (int l = 0; l < kAovLanes; ++l) {
          const double omega = omega0 + static_cast<double>(first + l) * dOmega;
          for (int i = 0; i < n; ++i) {
            zr[i * kAovLanes + l] = std::cos(omega * s[i]);
            zi[i * kAovLanes + l] = std::sin(omega * s[i]);
          }
        }
      } else {
        for (size_t x = 0; x < size; ++x) {
          const double a = zr[x], b = zi[x];
          zr[x] = a * dzr[x] - b * dzi[x];
          zi[x] = a * dzi[x] + b * dzr[x];
        }
      }
      // cf = r zⁿʰ.
      for (int i = 0; i < n; ++i) {
        for (int l = 0; l < kAovLanes; ++l) {
          const size_t x = static_cast<size_t>(i) * kAovLanes + l;
          ScaledPower(r[i], zr[x], zi[x], nh, cfr[x], cfi[x]);
        }
      }
      detail::AovStatisticBlock(n, npar, w, zr, zi, cfr, cfi, work, total, theta);
      for (int l = 0; l < kAovLanes && first + l < nf; ++l) {
        // The strict comparison keeps the lowest frequency when θ values tie.
        if (theta[l] > best) {
          best = theta[l];
          bestOmega = omega0 + static_cast<double>(first + l) * dOmega;
        }
        if (theta[l] < worst) worst = theta[l];
        if (thetas) thetas->push_back(theta[l]);
      }
    }
  }
  scan.best = best;
  scan.worst = worst;
  scan.bestFrequency = bestOmega / (2.0 * pi);
  scan.s = std::move(s);
  scan.r = std::move(r);
  scan.total = total;
  return scan;
}

// The maximum of `statistic` within `halfWidth` of `f0` (golden-section
// search; the grid's step is far finer than a peak's width, so the peak is
// the only maximum there). Returns its frequency and puts its value into
// `value` when that beats the value given.
template <typename Statistic>
double RefinePeak(const Statistic& statistic, double f0, double halfWidth, double& value) {
  // ratio ≈ 0.618. Each step keeps that share of the interval, and each step costs one new
  // evaluation, because one interior point is reused.
  const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
  double a = f0 - halfWidth, b = f0 + halfWidth;
  // The interval is kept at positive frequencies: a non-positive lower end becomes f0 / 2.
  if (a <= 0.0) a = 0.5 * f0;
  double c = b - ratio * (b - a), d = a + ratio * (b - a);
  double fc = statistic(c), fd = statistic(d);
  // 20 steps narrow the interval to 7e-5 of its width, far below what the
  // data tell of the frequency.
  for (int i = 0; i < 20; ++i) {
    // fc > fd puts the maximum in [a, d], so b moves to d and the old c becomes the new d. The
    // else branch is the mirror case.
    if (fc > fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - ratio * (b - a);
      fc = statistic(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + ratio * (b - a);
      fd = statistic(d);
    }
  }
  const double f = 0.5 * (a + b);
  const double best = statistic(f);
  const double start = statistic(f0);
  // The refined point is kept only when it beats f0 itself. `value` only ever rises, so with a
  // larger value passed in it may exceed the statistic at the returned frequency.
  if (start >= best) {
    value = std::max(value, start);
    return f0;
  }
  value = std::max(value, best);
  return f;
}

}  // namespace

double AovPeriodogram(double fmax, double fmin, const double* t, const double* m, const double* w, int n,
                      int npar, double accuracy, double* bestFrequency) {
  // The same grid scan as the search, without keeping the per-frequency values.
  const FrequencyScan scan = ScanFrequencies(fmax, fmin, t, m, w, n, npar, accuracy, nullptr);
  if (bestFrequency) *bestFrequency = scan.bestFrequency;
  return scan.best - scan.worst;
}

AovStarResult SearchAovSeries(const AovSeries& series, const AovOptions& options) {
  AovStarResult result;
  const int n = static_cast<int>(series.t.size());
  // npar = 2·harmonics + 1; 3 harmonics give npar 7.
  const int npar = 2 * options.harmonics + 1;
  const double fmax = 1.0 / options.minPeriod;
  const double fmin = 1.0 / options.maxPeriod;
  const FrequencyScan scan = ScanFrequencies(fmax, fmin, series.t.data(), series.m.data(), series.w.data(), n,
                                             npar, options.accuracy, nullptr);
  result.n = n;
  result.power = scan.best - scan.worst;
  result.bestStatistic = scan.best;
  // Without a tried frequency, fap, peakFrequency, bestFrequency and bestPeriod keep their
  // defaults.
  if (scan.frequencies > 0 && scan.bestFrequency > 0.0) {
    result.peakFrequency = scan.bestFrequency;
    result.bestFrequency = scan.bestFrequency;
    // The fap comes from the grid's best θ, before refinement, with the grid's
    // independent-frequency count.
    const double theta = AovStatisticAboutWeightedMean(scan.best, scan.meanFraction);
    result.fap =
        AovFalseAlarmProbability(theta, n, npar, AovIndependentFrequencies(fmin, fmax, scan.span, npar));
    // The grid's peak is refined between its neighbours, then compared with
    // its harmonics: the peak may be a sub-multiple of the light curve's
    // frequency.
    const double step = options.accuracy / scan.span;
    const double twoPi = 4.0 * std::asin(1.0);
    auto statistic = [&](double f) {
      return AovStatistic(twoPi * f, scan.r.data(), scan.s.data(), series.w.data(), n, npar,
                          scan.total);
    };
    double peakTheta = scan.best;
    result.peakFrequency = RefinePeak(statistic, scan.bestFrequency, step, peakTheta);
    result.bestFrequency = result.peakFrequency;
    // Multiples k·f of the refined peak are tried from the largest k down to 2, skipping any above
    // fmax. The first k whose change probability exceeds 0.01 replaces the peak, and the loop ends
    // there.
    for (int k = options.harmonics; k >= 2; --k) {
      if (k * result.peakFrequency > fmax) continue;
      double thetaK = 0.0;
      const double f = RefinePeak(statistic, k * result.peakFrequency, step, thetaK);
      // Integer division: harmonics 3 and k 2 give 2·(3 − 1) = 4.
      const int changed = 2 * (options.harmonics - options.harmonics / k);
      // thetaK starts at 0, so it receives the refined value at k·f. The drop from the peak is
      // rescaled by 1 − meanFraction.
      const double loss = (peakTheta - thetaK) / (1.0 - scan.meanFraction);
      const double thetaPeak = AovStatisticAboutWeightedMean(peakTheta, scan.meanFraction);
      if (AovChangeProbability(thetaPeak, loss, n, npar, changed) > 0.01) {
        result.bestFrequency = f;
        break;
      }
    }
    result.bestPeriod = 1.0 / result.bestFrequency;
  }
  if (n > 0) {
    // The amplitude spans all magnitudes of the series, max − min, whether or not a frequency was
    // tried.
    const auto [lo, hi] = std::minmax_element(series.m.begin(), series.m.end());
    result.amplitude = *hi - *lo;
  }
  // A star is variable when its power exceeds the threshold and, if maxFap is set, its fap is
  // below maxFap.
  result.variable = result.power > options.threshold && (!options.maxFap || result.fap < *options.maxFap);
  return result;
}

AovPeriodogramCurve ComputeAovPeriodogram(const AovSeries& series, const AovOptions& options) {
  AovPeriodogramCurve curve;
  const int n = static_cast<int>(series.t.size());
  const double fmax = 1.0 / options.minPeriod;
  const double fmin = 1.0 / options.maxPeriod;
  const FrequencyScan scan = ScanFrequencies(fmax, fmin, series.t.data(), series.m.data(), series.w.data(), n,
                                             2 * options.harmonics + 1, options.accuracy, &curve.statistic);
  const double step = options.accuracy / scan.span;
  curve.frequency.resize(curve.statistic.size());
  // Rebuilds the grid's frequencies from the same fmin and step that ScanFrequencies used, so
  // entry i pairs with statistic i. Both are empty when no frequency was tried.
  for (size_t i = 0; i < curve.frequency.size(); ++i) curve.frequency[i] = fmin + static_cast<double>(i) * step;
  return curve;
}

AovPeriodogramCurve ComputeAovPeriodogram(const PhotometryDatabase& db, const DatabaseSettings& settings,
                                          int32_t star, const AovOptions& options) {
  // A star index out of range gives an empty curve.
  if (star < 0 || star >= db.StarCount()) return {};
  const AovSeries series = BuildAovSeries(db, star, BlockStarts(db)[star], settings.magnitudeOffset);
  return ComputeAovPeriodogram(series, options);
}

const AovStarResult* FindAovResult(const AovRunResult& run, int32_t star) {
  // lower_bound requires run.results sorted by ascending star.
  auto it = std::lower_bound(run.results.begin(), run.results.end(), star,
                             [](const AovStarResult& r, int32_t k) { return r.star < k; });
  return it != run.results.end() && it->star == star ? &*it : nullptr;
}

fs::path AovFieldFolder(const fs::path& variablesFolder, const std::string& fieldName) {
  return variablesFolder / fieldName;
}

bool WriteAoVLightCurve(const fs::path& fieldFolder, const std::string& fieldName, const DatabaseStar& star,
                        const AovSeries& series, bool exportHjd, DatabaseSink& sink) {
  // Named as the exported light curves are, in the field's own folder.
  return WriteAoVLightCurve(LightCurvePath(fieldFolder, star, fieldName), star, series, exportHjd, sink);
}

bool WriteAoVLightCurve(const fs::path& path, const DatabaseStar& star, const AovSeries& series, bool exportHjd,
                        DatabaseSink& sink) {
  std::string text;
  for (size_t i = 0; i < series.t.size(); ++i) {
    // The series times keep the 2450000 that BuildAovSeries added; LightCurveTime converts them
    // for the file.
    const double time = LightCurveTime(series.t[i], star, exportHjd);
    text += tellwyn::FormatFixed(time, 13, 6) + " " + tellwyn::FormatFixed(series.m[i], 12, 6) + " " +
            tellwyn::FormatFixed(std::sqrt(1.0 / series.w[i]), 12, 6) + " \r\n";
  }
  if (!tellwyn::WriteFileAtomically(path, text).ok()) {
    sink.ShowMessage(kErrorCaption, "Could not open file: " + path.string());
    return false;
  }
  return true;
}

double TrialFrequencyCount(double fmax, double fmin, double span, double accuracy) {
  // The same count as ScanFrequencies's (fmax − fmin)/(accuracy/span), before truncation.
  return (fmax - fmin) * span / accuracy;
}

AovRunResult RunAoVSearch(PhotometryDatabase& db, const DatabaseSettings& settings, const AovOptions& options,
                          const fs::path& variablesFolder, DatabaseSink& sink) {
  AovRunResult result;
  if (!IsSafeFieldName(db.fieldName)) {
    sink.ShowMessage(kErrorCaption, UnsafeFieldNameMessage(db.fieldName));
    return result;
  }
  const fs::path fieldFolder = AovFieldFolder(variablesFolder, db.fieldName);
  std::error_code ec;
  // The error from create_directory is ignored; is_directory decides, so an existing folder is
  // accepted.
  fs::create_directory(fieldFolder, ec);
  if (!fs::is_directory(fieldFolder, ec)) {
    sink.ShowMessage(kErrorCaption, "Could not create the folder " + fieldFolder.string());
    return result;
  }

  const std::vector<int64_t> starts = BlockStarts(db);
  const std::vector<int32_t> shown = ShownStars(db, settings.minDataPoints);
  const int total = static_cast<int>(shown.size());
  std::vector<AovSeries> series(total);
  // All series are built before any thread starts, and the workers only read them.
  for (int i = 0; i < total; ++i)
    series[i] = BuildAovSeries(db, shown[i], starts[shown[i]], settings.magnitudeOffset);

  // The widest time span decides the cost; refuse before any work is done.
  const double fmax = 1.0 / options.minPeriod;
  const double fmin = 1.0 / options.maxPeriod;
  double widest = 0.0;
  for (const AovSeries& s : series) {
    if (s.t.empty()) continue;
    const auto [first, last] = std::minmax_element(s.t.begin(), s.t.end());
    const double span = *last - *first;
    if (!(span <= widest)) widest = span;  // also takes a NaN span
  }
  const double trials = TrialFrequencyCount(fmax, fmin, widest, options.accuracy);
  // The negated test also rejects a NaN count.
  if (!(trials <= kMaxTrialFrequencies)) {
    sink.ShowMessage(kErrorCaption,
                     "The observations span " + tellwyn::FormatC("%.1f", widest) +
                         " days: the period search would try " + tellwyn::FormatC("%.3g", trials) +
                         " frequencies per star, more than " + tellwyn::FormatC("%.0f", kMaxTrialFrequencies) +
                         ". Remove the observations far from the others, or raise the minimum period.");
    return result;
  }
  // Every entry starts at the default. A worker sets the star of each entry it finishes, which is
  // how a stopped run tells finished entries apart.
  result.results.assign(total, AovStarResult());

  sink.SetProgress(0);
  sink.ShowProgressBox(true);
  const auto start = std::chrono::steady_clock::now();

  // Zero threads means the hardware count, with at least 1. The count is capped at the number of
  // stars, again with at least 1.
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min<unsigned>(threads, std::max(1, total));
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;
  // fetch_add hands each index to exactly one worker, and each writes only its own entry, so
  // results need no lock. The mutex guards only `done`. Stop is checked before a new star is
  // taken, so a star being searched is finished first.
  auto worker = [&]() {
    for (;;) {
      if (stop.load()) return;
      int i = next.fetch_add(1);
      if (i >= total) return;
      result.results[i] = SearchAovSeries(series[i], options);
      result.results[i].star = shown[i];
      std::lock_guard<std::mutex> lock(mutex);
      ++done;
      finished.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);

  // Progress is reported, and cancelling polled, from this thread, so a
  // window's sink may touch its widgets.
  int reported = 0;
  while (reported < total) {
    if (sink.CancelRequested()) {
      stop = true;
      break;
    }
    int now;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Waits at most 100 ms for `done` to grow, so cancelling is polled about ten times a second
      // even when stars are slow.
      finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done > reported; });
      now = done;
    }
    if (now == reported) continue;
    reported = now;
    sink.SetProgress(reported * 100 / total);
    float elapsed = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    int left = static_cast<int>((total / reported - 1) * elapsed / 60000.0f);
    // An estimate that rounds to 0 minutes shows "less than 1 min".
    if (left != 0) {
      sink.SetProgressText("Time left..... over " + std::to_string(left) + " min.");
      sink.SetApplicationTitle("Morvane - over " + std::to_string(left) + " min");
    } else {
      sink.SetProgressText("Time left..... less than 1 min.");
      sink.SetApplicationTitle("Morvane - less than 1 min");
    }
  }
  // Threads are joined on completion and after a stop alike, so no worker writes to `result` after
  // this point.
  for (std::thread& t : pool) t.join();
  // After a stop the finished entries are moved to finishedBeforeStop and results is cleared.
  // Variable flags and files are left untouched.
  if (stop.load()) {
    result.cancelled = true;
    for (const AovStarResult& r : result.results)
      if (r.star >= 0) result.finishedBeforeStop.push_back(r);
    result.results.clear();
    sink.ShowProgressBox(false);
    sink.SetApplicationTitle("Morvane");
    return result;
  }

  // Names are made for the shown stars in shown order; repeated names get suffixes, and how many
  // were renamed is reported.
  StarFileNames names = MakeStarFileNames(db, shown);
  result.renamedStars = names.renamed;
  if (names.renamed > 0) sink.ShowMessage(kMessageCaption, RenamedStarsMessage(names.renamed));
  result.powers.resize(total);
  std::vector<AovResultRow> rows(total);
  for (int i = 0; i < total; ++i) {
    const AovStarResult& r = result.results[i];
    result.powers[i] = r.power;
    DatabaseStar& star = db.stars[shown[i]];
    // Every searched star's variable flag is overwritten, to 1 or 0. Light curves are written only
    // for variables; a failed write is reported by WriteAoVLightCurve and does not stop the loop.
    if (r.variable) {
      star.variable = 1;
      result.variables.push_back(shown[i]);
      WriteAoVLightCurve(LightCurvePath(fieldFolder, names.names[i], db.fieldName), star, series[i],
                         settings.exportHjd, sink);
    } else {
      star.variable = 0;
    }
    rows[i] = AovResultRow{names.names[i], r.n, r.bestPeriod, r.power, r.fap, r.amplitude};
  }
  const fs::path resultsPath = AovResultsPath(fieldFolder);
  // resultsFile stays empty when the write fails.
  if (WriteAovResults(resultsPath, rows, nullptr)) result.resultsFile = resultsPath;
  else sink.ShowMessage(kErrorCaption, "Could not open file: " + resultsPath.string());
  result.names = std::move(names.names);
  result.searched = total;
  result.ran = true;
  sink.ShowProgressBox(false);
  sink.SetApplicationTitle("Morvane");
  return result;
}

}  // namespace morvane
