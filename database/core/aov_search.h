// Multiharmonic analysis-of-variance (AoV) period search
// (Schwarzenberg-Czerny 1996): at each trial frequency the light curve is
// projected onto nh harmonics built from orthogonal trigonometric
// polynomials (Szegő recurrence); the statistic is the fraction of the
// weighted variance the model explains. A star whose periodogram power
// (best minus worst statistic) exceeds the threshold is flagged VARIABLE and
// its light curve is written into the field's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database_model.h"
#include "database_sink.h"

namespace morvane {

// The search settings (defaults are those of the "AoV Options" dialog).
struct AovOptions {
  double minPeriod = 0.1;    // days; fmax = 1 / minPeriod
  double maxPeriod = 500.0;  // days; fmin = 1 / maxPeriod
  int harmonics = 2;         // nh; npar = 2 nh + 1
  double threshold = 0.5;    // power above which a star is VARIABLE
  double accuracy = 0.1;     // frequency step as a fraction of 1 / time span
  unsigned threads = 0;      // worker threads; 0 = all cores. Results do not depend on it.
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

// The folder of a field's AoV light curves: VariablesFolder/<field name>.
std::filesystem::path AovFieldFolder(const std::filesystem::path& variablesFolder, const std::string& fieldName);

// Light-curve file name: "<star name>-<first character of field>.dat".
std::filesystem::path AovLightCurvePath(const std::filesystem::path& fieldFolder, const DatabaseStar& star,
                                        const std::string& fieldName);

// Writes the series as "%13.6f %12.6f %12.6f \r\n" lines (time, magnitude,
// error). With exportHjd the time is the heliocentric JD for the star's
// mean position precessed to the observation's epoch. On failure shows
// "Could not open file: <path>" and returns false.
bool WriteAoVLightCurve(const std::filesystem::path& fieldFolder, const std::string& fieldName,
                        const DatabaseStar& star, const AovSeries& series, bool exportHjd, DatabaseSink& sink);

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
  int searched = 0;                 // shown stars searched
  std::vector<int32_t> variables;   // indexes of the stars flagged, ascending
  std::vector<double> powers;       // power of each searched star, in index order
};

// Searches every shown star in parallel, sets each shown star's variable
// flag (1 when power > threshold, else 0; hidden stars keep theirs) and
// writes the light curves of the flagged stars. When a star's time span
// would need more than kMaxTrialFrequencies frequencies, nothing is searched
// or changed: the message names the span and `ran` stays false. Progress ("Time left.....
// over N min." / "less than 1 min.", gauge, application title) goes to
// `sink` from the calling thread.
AovRunResult RunAoVSearch(PhotometryDatabase& db, const DatabaseSettings& settings, const AovOptions& options,
                          const std::filesystem::path& variablesFolder, DatabaseSink& sink);

}  // namespace morvane
