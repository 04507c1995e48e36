// Multiharmonic analysis-of-variance (AoV) period search
// (Schwarzenberg-Czerny 1996): at each trial frequency the light curve is
// projected onto nh harmonics built from orthogonal trigonometric
// polynomials (Szegő recurrence); the statistic is the fraction of the
// weighted variance the model explains. A star whose periodogram power
// (best minus worst statistic) exceeds the threshold is flagged VARIABLE and
// its light curve is written into the field's folder. Each searched star's
// best period, power, highest statistic, false-alarm probability and
// amplitude are kept (AovStarResult) and written to the field's
// aov-results.csv (aov_results_file.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

// The search settings (defaults are those of the "AoV Options" dialog).
struct AovOptions {
  double minPeriod = 0.1;    // days; fmax = 1 / minPeriod
  double maxPeriod = 500.0;  // days; fmin = 1 / maxPeriod
  int harmonics = 2;         // nh; npar = 2 nh + 1
  double threshold = 0.5;    // power above which a star is VARIABLE
  double accuracy = 0.1;     // frequency step as a fraction of 1 / time span
  unsigned threads = 0;      // worker threads; 0 = all cores. Results do not depend on it.
  // Optional second condition for the flag: when set, a star is VARIABLE
  // only when power > threshold and its FAP < maxFap.
  std::optional<double> maxFap;
};

// What the search keeps of one star.
struct AovStarResult {
  int32_t star = -1;           // database index of the star
  int n = 0;                   // points searched
  double peakFrequency = 0.0;  // cycles per day of the highest statistic (the grid's best, refined
                               // between its neighbours); 0 when no frequency was tried
  double bestFrequency = 0.0;  // the star's frequency: peakFrequency, or its harmonic k × peakFrequency
                               // (2 <= k <= nh) when that explains the light curve as well (see
                               // SearchAovSeries); 0 when no frequency was tried
  double bestPeriod = 0.0;     // days, 1 / bestFrequency; 0 when no frequency was tried
  double power = 0.0;          // best - worst statistic (0 - 1000 when no frequency was tried)
  double bestStatistic = 0.0;  // the highest statistic θ
  double fap = 1.0;            // false-alarm probability of bestStatistic (aov_significance.h)
  double amplitude = 0.0;      // max - min of the star's searched magnitudes
  bool variable = false;       // the flag the search set
};

// One star's periodogram for a chart: the trial frequencies fmin + i * step
// and the statistic at each, the same numbers the search compares.
struct AovPeriodogramCurve {
  std::vector<double> frequency;  // cycles per day, ascending
  std::vector<double> statistic;  // θ at each frequency
};

// One star's light curve for the search, in time order: t = full JD
// (time + 2450000), m = magnitude + offset, w = 1 / err².
struct AovSeries {
  std::vector<double> t, m, w;
};

// Builds the series of star `star` (block start from BlockStarts). Cells
// whose error is 0, negative or not finite would get an infinite or
// meaningless weight: they are left out of the series (and so out of the
// search and of the written light curve).
AovSeries BuildAovSeries(const PhotometryDatabase& db, int32_t star, int64_t blockStart, float magnitudeOffset);

// The statistic at angular frequency `omega` for residuals r (magnitudes
// minus their mean), times s (from the first time), weights w of n points,
// npar = 2 nh + 1 model parameters and total = Σ w r². Between 0 and 1 for
// a well-conditioned series.
double AovStatistic(double omega, const double* r, const double* s, const double* w, int n, int npar,
                    double total);

// Tries the frequencies fmin + i * step (step = accuracy / time span, i
// below (fmax - fmin) / step) and returns best minus worst statistic; a
// series too short for any trial frequency gives 0 - 1000. `bestFrequency`
// (when given) receives the frequency of the highest statistic, in cycles
// per day.
double AovPeriodogram(double fmax, double fmin, const double* t, const double* m, const double* w, int n,
                      int npar, double accuracy, double* bestFrequency = nullptr);

// The whole search of one series: peak and best frequency, power, best
// statistic, FAP (with Neff from the options' frequency range and the
// series' time span) and amplitude; `variable` from the options' threshold
// and maxFap; `star` is left to the caller.
//
// With nh harmonics a light curve of period P is fitted as well at 2P, 3P
// ... nh P (its harmonics are among theirs), and the extra harmonics then
// fit a little noise, so the highest statistic often lies at such a
// sub-multiple of the true frequency. The best frequency is therefore the
// highest k × peakFrequency (k = nh down to 2, within fmax) whose statistic
// falls short of the peak's by no more than chance allows: an F test of the
// loss against the 2 (nh - floor(nh / k)) parameters the two models do not
// share, at the 1 % level. A light curve whose odd harmonics are real (an
// eclipsing binary with unequal minima) keeps its full period.
AovStarResult SearchAovSeries(const AovSeries& series, const AovOptions& options);

// The periodogram of one series, for a chart (the search's frequency grid).
// Empty when no frequency would be tried.
AovPeriodogramCurve ComputeAovPeriodogram(const AovSeries& series, const AovOptions& options);

// The same for star `star` of a database, its series built as the search
// builds it (shown or not).
AovPeriodogramCurve ComputeAovPeriodogram(const PhotometryDatabase& db, const DatabaseSettings& settings,
                                          int32_t star, const AovOptions& options);

// The folder of a field's AoV light curves: VariablesFolder/<field name>.
// The curves in it are named as the exported ones (LightCurvePath in
// exports.h).
std::filesystem::path AovFieldFolder(const std::filesystem::path& variablesFolder, const std::string& fieldName);

// Writes the series as "%13.6f %12.6f %12.6f \r\n" lines (time, magnitude,
// error). With exportHjd the time is the heliocentric JD for the star's
// mean position precessed to the observation's epoch. On failure shows
// "Could not open file: <path>" and returns false.
bool WriteAoVLightCurve(const std::filesystem::path& fieldFolder, const std::string& fieldName,
                        const DatabaseStar& star, const AovSeries& series, bool exportHjd, DatabaseSink& sink);
// The same into the file `path`.
bool WriteAoVLightCurve(const std::filesystem::path& path, const DatabaseStar& star, const AovSeries& series,
                        bool exportHjd, DatabaseSink& sink);

// Most trial frequencies the search tries per star: (fmax - fmin) x time
// span / accuracy. Ten million take some seconds per star on one core; a
// span that needs more (an observation years away from the others) is
// refused before the search starts, with a message naming the span.
inline constexpr double kMaxTrialFrequencies = 1e7;

// The number of trial frequencies AovPeriodogram tries for a series whose
// times span `span` days (NaN for a span that is not finite).
double TrialFrequencyCount(double fmax, double fmin, double span, double accuracy);

struct AovRunResult {
  bool ran = false;                 // false when the field folder was refused or not created
  bool cancelled = false;           // the sink asked to stop: no flag was changed
  // After a stop: the results of the stars searched before it, in index
  // order (their `variable` is what the search would have set). A window
  // applies these flags itself; the database is left as it was.
  std::vector<AovStarResult> finishedBeforeStop;
  int searched = 0;                 // shown stars searched
  std::vector<int32_t> variables;   // indexes of the stars flagged, ascending
  std::vector<double> powers;       // power of each searched star, in index order
  std::vector<AovStarResult> results;  // each searched star, in index order (same order as powers)
  std::vector<std::string> names;      // file names of the searched stars (unique, see star_file_names.h)
  int renamedStars = 0;                // searched stars whose name needed a "-2", "-3" ... suffix
  std::filesystem::path resultsFile;   // the aov-results.csv written (empty when it could not be)
};

// The result of star `star` (database index), or nullptr when it was not searched.
const AovStarResult* FindAovResult(const AovRunResult& run, int32_t star);

// Searches every shown star in parallel, sets each shown star's variable
// flag (1 when power > threshold, and FAP < maxFap when that is set; else
// 0; hidden stars keep theirs), writes the light curves of the flagged
// stars and every searched star's results to <field folder>/aov-results.csv.
// Progress ("Time left..... over N min." / "less than 1 min.", gauge,
// application title) goes to `sink` from the calling thread; when
// sink.CancelRequested() turns true the search stops, changes no flag and
// writes nothing (result.cancelled). Stars whose names equal an earlier
// star's get "-2", "-3" ... in their file names, and the sink is told once.
// When a star's time span would need more than kMaxTrialFrequencies
// frequencies, nothing is searched or changed: the message names the span
// and `ran` stays false.
AovRunResult RunAoVSearch(PhotometryDatabase& db, const DatabaseSettings& settings, const AovOptions& options,
                          const std::filesystem::path& variablesFolder, DatabaseSink& sink);

}  // namespace morvane
