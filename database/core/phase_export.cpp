/*
 * Folds one star's observations on a period and writes the result. FoldLightCurve collects each
 * observation's magnitude and export time, and FoldPhase maps each time into [0, 1).
 * ExportPhaseCurve checks the field name, period and epoch before anything is computed. It then
 * formats one line per point, writes the file through WriteFileAtomically and reports the outcome
 * through the sink.
 */
#include "database/core/phase_export.h"

#include <algorithm>
#include <cmath>

#include "common/atomic_file.h"
#include "database/core/exports.h"
#include "database/core/folders.h"
#include "database/core/star_file_names.h"
#include "common/text_format.h"

namespace morvane {

namespace fs = std::filesystem;

double FoldPhase(double t, double epoch, double period) {
  // fmod keeps the sign of its dividend, so a time before the epoch gives a negative value. For
  // example, -0.25 becomes 0.75 on the next line.
  double phase = std::fmod((t - epoch) / period, 1.0);
  if (phase < 0.0) phase += 1.0;
  if (phase >= 1.0) phase = 0.0;  // -1e-17 + 1 rounds to 1
  return phase;
}

std::vector<PhasePoint> FoldLightCurve(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                                       double period, const double* epoch) {
  std::vector<PhasePoint> points;
  if (star < 0 || star >= db.StarCount()) return points;
  const DatabaseStar& s = db.stars[star];
  // The block starts are recomputed on every call, which walks all stars.
  const int64_t blockStart = BlockStarts(db)[star];
  std::vector<double> times;
  // Walking the observations in index order gives points in time order. Observations without a
  // cell for this star are skipped.
  for (int32_t o = 0; o < db.ObservationCount(); ++o) {
    int64_t c = FindCellOfObservation(db, blockStart, db.counts[star], o);
    if (c < 0) continue;
    // The stored times are JD - 2450000. Adding 2450000 back yields full JDs, which a given epoch
    // is compared against.
    times.push_back(LightCurveTime(db.observationTimes[o] + 2450000.0, s, settings.exportHjd));
    points.push_back(PhasePoint{0.0, static_cast<double>(db.cells[c].mag + settings.magnitudeOffset),
                                static_cast<double>(db.cells[c].err)});
  }
  if (points.empty()) return points;
  // Without an epoch, the star's earliest observed time is phase 0.
  const double zero = epoch ? *epoch : times.front();
  for (size_t i = 0; i < points.size(); ++i) points[i].phase = FoldPhase(times[i], zero, period);
  // stable_sort keeps time order among points of equal phase.
  std::stable_sort(points.begin(), points.end(),
                   [](const PhasePoint& a, const PhasePoint& b) { return a.phase < b.phase; });
  return points;
}

fs::path PhaseCurvePath(const fs::path& variablesFolder, const std::string& starFileName,
                        const std::string& fieldName) {
  return variablesFolder / (starFileName + "-" + FieldFilterLetter(fieldName) + "-phase.dat");
}

bool ExportPhaseCurve(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings, double period,
                      const double* epoch, const fs::path& variablesFolder, DatabaseSink& sink) {
  if (star < 0 || star >= db.StarCount()) return false;
  // The field name feeds the file name through FieldFilterLetter, so it is checked before any
  // other work.
  if (!IsSafeFieldName(db.fieldName)) {
    sink.ShowMessage(kErrorCaption, UnsafeFieldNameMessage(db.fieldName));
    return false;
  }
  if (!(period > 0.0) || !std::isfinite(period)) {
    sink.ShowMessage(kErrorCaption, "The period must be a positive number of days.");
    return false;
  }
  // A null epoch is allowed and means phase 0 at the first cell.
  if (epoch && !std::isfinite(*epoch)) {
    sink.ShowMessage(kErrorCaption, "The epoch must be a Julian Date.");
    return false;
  }
  std::string text;
  // Each line holds phase, magnitude and error, at widths 9, 12 and 12 with 6 decimals each, ended
  // by CR LF.
  for (const PhasePoint& p : FoldLightCurve(db, star, settings, period, epoch))
    text += tellwyn::FormatFixed(p.phase, 9, 6) + " " + tellwyn::FormatFixed(p.mag, 12, 6) + " " +
            tellwyn::FormatFixed(p.err, 12, 6) + "\r\n";
  const fs::path path =
      PhaseCurvePath(variablesFolder, StarFileName(db, settings.minDataPoints, star), db.fieldName);
  if (!tellwyn::WriteFileAtomically(path, text).ok()) {
    sink.ShowMessage(kErrorCaption, "Could not open file: " + path.string());
    return false;
  }
  sink.ShowMessage(kMessageCaption, "The phase curve printed to file:\n'" + path.string() + "'.");
  return true;
}

}  // namespace morvane
