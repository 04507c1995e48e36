/*
 * Builds each export's text in memory from the database and settings, writes it with
 * WriteFileAtomically into the variables folder, and reports the outcome through the sink. Every
 * export first checks the field name with IsSafeFieldName, because that name becomes part of the
 * file path. Star rows are filtered with IsShown against minDataPoints. Light curves find each
 * observation's cell through BlockStarts and FindCellOfObservation.
 */
#include "database/core/exports.h"

#include "common/astro_time.h"
#include "common/atomic_file.h"
#include "database/core/folders.h"
#include "database/core/star_file_names.h"
#include "common/text_format.h"

namespace morvane {

namespace fs = std::filesystem;

double LightCurveTime(double jd, const DatabaseStar& star, bool heliocentric) {
  if (!heliocentric) return jd;
  double epoch = astro::JulianDateToEpoch(jd);
  double ra = star.ra, dec = star.dec;
  // ra and dec start as the star's own values and receive the position precessed to the
  // observation's epoch.
  astro::PrecessCoordinates(star.ra, star.dec, 2000.0, 0.0, 0.0, ra, dec, epoch);
  // The correction works on the modified date, jd - 2400000.5, and its result is turned back into
  // a JD by adding the same constant; jd 2460000.0 goes in as 59999.5.
  return astro::HeliocentricCorrection(jd - 2400000.5, ra, dec) + 2400000.5;
}

fs::path StarListPath(const fs::path& variablesFolder, const std::string& fieldName) {
  return variablesFolder / (fieldName + "-list.dat");
}
fs::path PhtRowsPath(const fs::path& variablesFolder, const std::string& fieldName) {
  return variablesFolder / (fieldName + "-list.pht");
}
fs::path MulticolorPath(const fs::path& variablesFolder, const std::string& fieldName) {
  return variablesFolder / (fieldName + "-MULTI.dat");
}
fs::path LightCurvePath(const fs::path& variablesFolder, const DatabaseStar& star, const std::string& fieldName) {
  return LightCurvePath(variablesFolder, FormatStarName(star), fieldName);
}
fs::path LightCurvePath(const fs::path& variablesFolder, const std::string& starFileName,
                        const std::string& fieldName) {
  // The field "V123" gives "<star file name>-V.dat".
  return variablesFolder / (starFileName + "-" + FieldFilterLetter(fieldName) + ".dat");
}

namespace {

bool CheckField(const std::string& fieldName, DatabaseSink& sink) {
  if (IsSafeFieldName(fieldName)) return true;
  sink.ShowMessage(kErrorCaption, UnsafeFieldNameMessage(fieldName));
  return false;
}

bool WriteList(const fs::path& path, const std::string& text, DatabaseSink& sink) {
  // Any write failure gives the same message; the result's own reason is not shown.
  if (!tellwyn::WriteFileAtomically(path, text).ok()) {
    sink.ShowMessage(kErrorCaption, "Could not open file!");
    return false;
  }
  sink.ShowMessage(kMessageCaption, "List of Stars exported to file:\n'" + path.string() + "'.");
  return true;
}

}  // namespace

bool ExportStarList(const PhotometryDatabase& db, const DatabaseSettings& settings, const fs::path& variablesFolder,
                    DatabaseSink& sink) {
  if (!CheckField(db.fieldName, sink)) return false;
  double meanTime = 0.0;
  for (double t : db.observationTimes) meanTime += t;
  // The empty check avoids a division by zero; with no observations the mean time is written as
  // 0.00.
  if (!db.observationTimes.empty()) meanTime /= db.ObservationCount();
  std::string text;
  for (int32_t k = 0; k < db.StarCount(); ++k) {
    if (!IsShown(db.counts[k], settings.minDataPoints)) continue;
    const DatabaseStar& star = db.stars[k];
    // The offset is added to the mean magnitude only; sigma and position are written as stored.
    text += FormatStarName(star) + " " + tellwyn::FormatFixed(star.meanMag + settings.magnitudeOffset, 6, 3) + " " +
            tellwyn::FormatFixed(star.sigmaMag, 6, 3) + " " + tellwyn::FormatInt(db.counts[k], 3) + " " + tellwyn::FormatFixed(star.ra, 9, 6) +
            " " + tellwyn::FormatFixed(star.dec, 9, 5) + " " + tellwyn::FormatFixed(meanTime, 7, 2) + " " + db.fieldName + "\r\n";
  }
  return WriteList(StarListPath(variablesFolder, db.fieldName), text, sink);
}

bool ExportPhtRows(const PhotometryDatabase& db, const DatabaseSettings& settings, const fs::path& variablesFolder,
                   DatabaseSink& sink) {
  if (!CheckField(db.fieldName, sink)) return false;
  std::string text;
  for (int32_t k = 0; k < db.StarCount(); ++k) {
    if (!IsShown(db.counts[k], settings.minDataPoints)) continue;
    const DatabaseStar& star = db.stars[k];
    text += tellwyn::FormatFixed(star.ra, 12, 6) + " " + tellwyn::FormatFixed(star.dec, 12, 6) + " " +
            tellwyn::FormatFixed(star.meanMag + settings.magnitudeOffset, 10, 4) + " " + tellwyn::FormatFixed(star.sigmaMag, 10, 4) +
            " 1. 1. 1. \r\n";
  }
  return WriteList(PhtRowsPath(variablesFolder, db.fieldName), text, sink);
}

bool ExportMulticolor(const DatabaseGridModel& grid, const std::string& fieldName, const fs::path& variablesFolder,
                      DatabaseSink& sink) {
  if (!CheckField(fieldName, sink)) return false;
  std::string text;
  // Row 0 is the grid's header row, so data rows start at 1.
  for (int row = 1; row < grid.RowCount(); ++row)
    text += grid.Text(row, 0) + " " + grid.Text(row, 4) + " " + grid.Text(row, 5) + " " + grid.Text(row, 6) + "\r\n";
  return WriteList(MulticolorPath(variablesFolder, fieldName), text, sink);
}

bool ExportLightCurve(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                      const fs::path& variablesFolder, DatabaseSink& sink) {
  if (star < 0 || star >= db.StarCount()) return false;
  if (!CheckField(db.fieldName, sink)) return false;
  const DatabaseStar& s = db.stars[star];
  const int64_t blockStart = BlockStarts(db)[star];
  std::string text;
  for (int32_t o = 0; o < db.ObservationCount(); ++o) {
    // Walking observations in index order rather than cell order gives the curve in observation
    // order; a negative index means the star has no cell for that observation.
    int64_t c = FindCellOfObservation(db, blockStart, db.counts[star], o);
    if (c < 0) continue;
    const DatabaseCell& cell = db.cells[c];
    // Stored times count from JD 2450000, so a stored 1234.5 becomes JD 2451234.5 before any
    // heliocentric correction.
    double time = LightCurveTime(db.observationTimes[o] + 2450000.0, s, settings.exportHjd);
    text += tellwyn::FormatFixed(time, 13, 6) + "\t" + tellwyn::FormatFixed(cell.mag + settings.magnitudeOffset, 12, 6) + "\t" +
            tellwyn::FormatFixed(cell.err, 12, 6) + "\r\n";
  }
  // A star whose name an earlier shown star already has gets "-2", "-3" ...
  const std::string fileName = StarFileName(db, settings.minDataPoints, star);
  fs::path path = LightCurvePath(variablesFolder, fileName, db.fieldName);
  // The sink is told about the suffix before the file is written.
  if (fileName != FormatStarName(s)) sink.ShowMessage(kMessageCaption, RenamedStarsMessage(1));
  if (!tellwyn::WriteFileAtomically(path, text).ok()) {
    sink.ShowMessage(kErrorCaption, "Could not open file: " + path.string());
    return false;
  }
  sink.ShowMessage(kMessageCaption, "The selected light curve printed to file:\n'" + path.string() + "'.");
  return true;
}

bool ExportLightCurveOfRow(const PhotometryDatabase& db, int row, const DatabaseSettings& settings,
                           const fs::path& variablesFolder, DatabaseSink& sink) {
  if (row < 1) return false;  // the header row, or a hidden star's -1
  for (int32_t k = 0; k < db.StarCount(); ++k)
    if (db.stars[k].gridRow == row) return ExportLightCurve(db, k, settings, variablesFolder, sink);
  return false;
}

}  // namespace morvane
