#include "aov_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "aov_kernel.h"
#include "astro_time.h"
#include "atomic_file.h"
#include "folders.h"
#include "text_format.h"

namespace morvane {

namespace fs = std::filesystem;
using detail::AovWork;
using detail::kAovLanes;

AovSeries BuildAovSeries(const PhotometryDatabase& db, int32_t star, int64_t blockStart, float magnitudeOffset) {
  AovSeries series;
  const int32_t count = db.counts[star];
  // Time order: walk the observations and pick the star's cell in each.
  std::vector<int64_t> cellOfObservation(db.observationTimes.size(), -1);
  for (int64_t c = blockStart; c < blockStart + count; ++c) {
    int32_t o = db.cells[c].observation;
    if (o >= 0 && o < db.ObservationCount() && cellOfObservation[o] < 0) cellOfObservation[o] = c;
  }
  for (size_t o = 0; o < cellOfObservation.size(); ++o) {
    if (cellOfObservation[o] < 0) continue;
    const DatabaseCell& cell = db.cells[cellOfObservation[o]];
    if (!(cell.err > 0.0f) || !std::isfinite(cell.err)) continue;
    series.t.push_back(db.observationTimes[o] + 2450000.0);
    series.m.push_back(static_cast<double>(cell.mag + magnitudeOffset));
    series.w.push_back(1.0 / (static_cast<double>(cell.err) * cell.err));
  }
  return series;
}

double AovStatistic(double omega, const double* r, const double* s, const double* w, int n, int npar,
                    double total) {
  if (n <= 0 || npar <= 0) return 0.0;
  const int nh = static_cast<int>(std::floor(npar * 0.5 - 0.4));
  std::vector<double> buf(8 * static_cast<size_t>(n));
  double* zr = buf.data();
  double* zi = zr + n;
  double* cfr = zi + n;
  double* cfi = cfr + n;
  for (int i = 0; i < n; ++i) {
    zr[i] = std::cos(omega * s[i]);
    zi[i] = std::sin(omega * s[i]);
    cfr[i] = r[i] * std::cos(nh * omega * s[i]);
    cfi[i] = r[i] * std::sin(nh * omega * s[i]);
  }
  AovWork work{cfi + n, cfi + 2 * n, cfi + 3 * n, cfi + 4 * n};
  double theta = 0.0;
  detail::AovStatisticSingle(n, npar, w, zr, zi, cfr, cfi, work, total, &theta);
  return theta;
}

double AovPeriodogram(double fmax, double fmin, const double* t, const double* m, const double* w, int n,
                      int npar, double accuracy, double* bestFrequency) {
  double tmin = 1e22, tmax = -1e22, mean = 0.0;
  for (int i = 0; i < n; ++i) {
    if (t[i] < tmin) tmin = t[i];
    if (t[i] > tmax) tmax = t[i];
    mean += m[i];
  }
  if (n > 0) mean /= n;
  std::vector<double> s(n), r(n);
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    s[i] = t[i] - tmin;
    r[i] = m[i] - mean;
    total += w[i] * r[i] * r[i];
  }
  const double step = accuracy / (tmax - tmin);
  const double frequencies = (fmax - fmin) / step;
  // Guard the conversion: NaN, negative or absurd counts try nothing.
  const int64_t nf = (n > 0 && frequencies >= 1.0 && frequencies < 4e18) ? static_cast<int64_t>(frequencies) : 0;
  const double pi = 2.0 * std::asin(1.0);
  const double omega0 = 2.0 * pi * fmin;
  const double dOmega = 2.0 * pi * step;
  double best = 0.0, worst = 1000.0, bestOmega = omega0;

  if (nf > 0) {
    const int nh = static_cast<int>(std::floor(npar * 0.5 - 0.4));
    const size_t size = static_cast<size_t>(n) * kAovLanes;
    std::vector<double> buf(10 * size);
    double* zr = buf.data();
    double* zi = zr + size;
    double* cfr = zi + size;
    double* cfi = cfr + size;
    double* dzr = cfi + size;  // exp(i lanes Δω s): advances z by one block
    double* dzi = dzr + size;
    AovWork work{dzi + size, dzi + 2 * size, dzi + 3 * size, dzi + 4 * size};
    for (int i = 0; i < n; ++i) {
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
    for (int64_t block = 0; block * kAovLanes < nf; ++block) {
      const int64_t first = block * kAovLanes;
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
          double pr = 1.0, pi2 = 0.0;
          for (int h = 0; h < nh; ++h) {
            const double a = pr * zr[x] - pi2 * zi[x];
            pi2 = pr * zi[x] + pi2 * zr[x];
            pr = a;
          }
          cfr[x] = r[i] * pr;
          cfi[x] = r[i] * pi2;
        }
      }
      detail::AovStatisticBlock(n, npar, w, zr, zi, cfr, cfi, work, total, theta);
      for (int l = 0; l < kAovLanes && first + l < nf; ++l) {
        if (theta[l] > best) {
          best = theta[l];
          bestOmega = omega0 + static_cast<double>(first + l) * dOmega;
        }
        if (theta[l] < worst) worst = theta[l];
      }
    }
  }
  if (bestFrequency) *bestFrequency = bestOmega / (2.0 * pi);
  return best - worst;
}

fs::path AovFieldFolder(const fs::path& variablesFolder, const std::string& fieldName) {
  return variablesFolder / fieldName;
}

fs::path AovLightCurvePath(const fs::path& fieldFolder, const DatabaseStar& star, const std::string& fieldName) {
  std::string name = FormatStarName(star) + "-";
  if (!fieldName.empty()) name += fieldName[0];
  return fieldFolder / (name + ".dat");
}

namespace {

// Heliocentric JD of `jd` for a star at (ra, dec) of equinox 2000.
double HeliocentricJd(double jd, double ra, double dec) {
  double epoch = astro::JulianDateToEpoch(jd);
  double pra = ra, pdec = dec;
  astro::PrecessCoordinates(ra, dec, 2000.0, 0.0, 0.0, pra, pdec, epoch);
  return astro::HeliocentricCorrection(jd - 2400000.5, pra, pdec) + 2400000.5;
}

}  // namespace

bool WriteAoVLightCurve(const fs::path& fieldFolder, const std::string& fieldName, const DatabaseStar& star,
                        const AovSeries& series, bool exportHjd, DatabaseSink& sink) {
  fs::path path = AovLightCurvePath(fieldFolder, star, fieldName);
  std::string text;
  for (size_t i = 0; i < series.t.size(); ++i) {
    double time = exportHjd ? HeliocentricJd(series.t[i], star.ra, star.dec) : series.t[i];
    text += tellwyn::FormatFixed(time, 13, 6) + " " + tellwyn::FormatFixed(series.m[i], 12, 6) + " " +
            tellwyn::FormatFixed(std::sqrt(1.0 / series.w[i]), 12, 6) + " \r\n";
  }
  if (!tellwyn::WriteFileAtomically(path, text)) {
    sink.ShowMessage(kErrorCaption, "Could not open file: " + path.string());
    return false;
  }
  return true;
}

double TrialFrequencyCount(double fmax, double fmin, double span, double accuracy) {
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
  fs::create_directory(fieldFolder, ec);
  if (!fs::is_directory(fieldFolder, ec)) {
    sink.ShowMessage(kErrorCaption, "Could not create the folder " + fieldFolder.string());
    return result;
  }

  const std::vector<int64_t> starts = BlockStarts(db);
  std::vector<int32_t> shown;
  for (int32_t k = 0; k < db.StarCount(); ++k)
    if (IsShown(db.counts[k], settings.minDataPoints)) shown.push_back(k);
  const int total = static_cast<int>(shown.size());
  std::vector<AovSeries> series(total);
  for (int i = 0; i < total; ++i)
    series[i] = BuildAovSeries(db, shown[i], starts[shown[i]], settings.magnitudeOffset);

  const int npar = 2 * options.harmonics + 1;
  const double fmax = 1.0 / options.minPeriod;
  const double fmin = 1.0 / options.maxPeriod;
  // The widest time span decides the cost; refuse before any work is done.
  double widest = 0.0;
  for (const AovSeries& s : series) {
    if (s.t.empty()) continue;
    const auto [first, last] = std::minmax_element(s.t.begin(), s.t.end());
    const double span = *last - *first;
    if (!(span <= widest)) widest = span;  // also takes a NaN span
  }
  const double trials = TrialFrequencyCount(fmax, fmin, widest, options.accuracy);
  if (!(trials <= kMaxTrialFrequencies)) {
    sink.ShowMessage(kErrorCaption,
                     "The observations span " + tellwyn::FormatC("%.1f", widest) +
                         " days: the period search would try " + tellwyn::FormatC("%.3g", trials) +
                         " frequencies per star, more than " + tellwyn::FormatC("%.0f", kMaxTrialFrequencies) +
                         ". Remove the observations far from the others, or raise the minimum period.");
    return result;
  }
  result.powers.assign(total, 0.0);

  sink.SetProgress(0);
  sink.ShowProgressBox(true);
  const auto start = std::chrono::steady_clock::now();

  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min<unsigned>(threads, std::max(1, total));
  std::atomic<int> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;
  auto worker = [&]() {
    for (;;) {
      int i = next.fetch_add(1);
      if (i >= total) return;
      const AovSeries& s = series[i];
      result.powers[i] = AovPeriodogram(fmax, fmin, s.t.data(), s.m.data(), s.w.data(),
                                        static_cast<int>(s.t.size()), npar, options.accuracy);
      std::lock_guard<std::mutex> lock(mutex);
      ++done;
      finished.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);

  // Progress is reported from this thread, so a window's sink may touch its widgets.
  int reported = 0;
  while (reported < total) {
    int now;
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done > reported; });
      now = done;
    }
    reported = now;
    sink.SetProgress(reported * 100 / total);
    float elapsed = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    int left = static_cast<int>((total / reported - 1) * elapsed / 60000.0f);
    if (left != 0) {
      sink.SetProgressText("Time left..... over " + std::to_string(left) + " min.");
      sink.SetApplicationTitle("Morvane - over " + std::to_string(left) + " min");
    } else {
      sink.SetProgressText("Time left..... less than 1 min.");
      sink.SetApplicationTitle("Morvane - less than 1 min");
    }
  }
  for (std::thread& t : pool) t.join();

  for (int i = 0; i < total; ++i) {
    DatabaseStar& star = db.stars[shown[i]];
    if (result.powers[i] > options.threshold) {
      star.variable = 1;
      result.variables.push_back(shown[i]);
      WriteAoVLightCurve(fieldFolder, db.fieldName, star, series[i], settings.exportHjd, sink);
    } else {
      star.variable = 0;
    }
  }
  result.searched = total;
  result.ran = true;
  sink.ShowProgressBox(false);
  sink.SetApplicationTitle("Morvane");
  return result;
}

}  // namespace morvane
