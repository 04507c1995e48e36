#include "reducer/astrometry/write_photometry.h"

#include <cmath>

#include "common/astro_time.h"
#include "common/atomic_file.h"
#include "reducer/astrometry/sky_projection.h"
#include "reducer/astrometry/solve_astrometry.h"
#include "reducer/astrometry/star_entry.h"
#include "reducer/reduction/star_list_file.h"
#include "common/text_format.h"

namespace kestrune {
namespace {

using tellwyn::FormatC;

// The path up to the first '.' of its file name. A dot in a folder name
// ("run.1/", "./") must not count: cutting there would write every frame's
// file outside its folder under one shared name, each overwriting the last.
std::string CutAtFirstDot(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find('.', nameStart);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Difference of two right ascensions in hours, across 0 h the short way.
double RaDifference(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 24.0);
  if (d > 12.0) d = 24.0 - d;
  return d;
}

std::string ComparisonStarsText(int count) {
  if (count == 0) return "0 comparison stars: magnitudes are instrumental";
  return std::to_string(count) + (count == 1 ? " comparison star" : " comparison stars");
}

bool UnsafeInFileName(unsigned char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7f;
  }
}

}  // namespace

std::string SafeFileNamePart(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (UnsafeInFileName(static_cast<unsigned char>(c))) c = '_';
  }
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) {
    out.assign(out.size(), '_');
  }
  return out;
}

int CalibrateMagnitudes(const std::vector<StarEntry>& frameStars,
                        std::vector<StarEntry>& catalogue, double raTolerance,
                        double decTolerance, float& mean) {
  float sum = 0.0f;
  int found = 0;
  for (const StarEntry& s : frameStars) {
    for (StarEntry& cat : catalogue) {
      if (cat.flag == 'c' && RaDifference(cat.ra, s.ra) < raTolerance &&
          std::fabs(cat.dec - s.dec) < decTolerance) {
        sum += static_cast<float>(s.mag);
        ++found;
        cat.flag = 'n';  // taken: no other frame star may use it
        break;
      }
    }
  }
  mean = found > 0 ? sum / static_cast<float>(found) : 0.0f;
  return found;
}

std::string PhotometryFieldLabel(const std::string& filter, const std::string& fieldName) {
  return filter + "_" + fieldName;
}

std::string PhotometryFilePath(const std::string& selectedName, const std::string& fieldLabel,
                               double julianDate, bool nameByImage) {
  if (nameByImage) return CutAtFirstDot(selectedName) + ".pht";
  return FolderOf(selectedName) +
         FormatC("%s_%9.4f", SafeFileNamePart(fieldLabel).c_str(), julianDate - 2450000.0) + ".pht";
}

std::string PhtNameBook::Claim(const std::string& path, bool& renamed) {
  std::lock_guard<std::mutex> lock(mutex_);
  renamed = false;
  if (taken_.insert(path).second) return path;
  renamed = true;
  const bool hasExtension = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pht") == 0;
  const std::string stem = hasExtension ? path.substr(0, path.size() - 4) : path;
  const std::string extension = hasExtension ? ".pht" : "";
  for (int n = 2;; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + extension;
    if (taken_.insert(candidate).second) return candidate;
  }
}

std::string XyDatFilePath(const std::string& selectedName) {
  return CutAtFirstDot(selectedName) + ".dat";
}

PhotometryOutput PreparePhotometry(const std::vector<StarListRecord>& starList,
                                   const std::string& selectedName, const ApcRegistryEntry& entry,
                                   const IdentificationSettings& settings, const RunOptions& options,
                                   int width, int height, double julianDate, double epoch,
                                   const std::string& filter, const LogSink& log) {
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  PhotometryOutput output;
  const std::string label = PhotometryFieldLabel(filter, entry.name);
  output.phtPath = PhotometryFilePath(selectedName, label, julianDate, options.nameByImage != 0);
  output.datPath = XyDatFilePath(selectedName);

  // Frame stars, flipped for the identification.
  std::vector<StarEntry> stars;
  stars.reserve(starList.size());
  for (size_t i = 0; i < starList.size(); ++i) {
    const StarListRecord& record = starList[i];
    StarEntry s;
    s.index = static_cast<int>(i);
    s.x = options.flipX ? width - static_cast<double>(record.x) : record.x;
    s.y = options.flipY ? height - static_cast<double>(record.y) : record.y;
    s.mag = record.mag;
    s.magErr = record.err;
    s.fwhm = record.fwhm;
    s.shift = record.shift;
    s.match = -1;
    stars.push_back(s);
  }

  AstrometricSolution solution =
      SolveAstrometry(stars, entry, epoch, width, height, settings, log);
  if (solution.status != 0) {
    output.status = solution.status;
    return output;
  }

  const SimilarityTransform& t = solution.transform;
  for (StarEntry& s : stars) FrameToSky(t, solution.centreRa, solution.centreDec, s.x, s.y, s.ra, s.dec);

  // Tolerances of the brightness calibration from the cross-identification
  // radius in pixels.
  const double r = settings.crossIdRadius;
  const double raTolerance = r * t.scale / 56000.0 / std::cos(solution.centreDec * kRadiansPerDegreeAstrometric);
  const double decTolerance = r * t.scale / 3600.0;
  float meanComparison = 0.0f;
  const int found = CalibrateMagnitudes(stars, solution.catalogue, raTolerance, decTolerance,
                                        meanComparison);
  if (found != solution.comparisonCount) {
    say("Brightness calibration error: only " + std::to_string(found) + " of " +
        std::to_string(solution.comparisonCount) + " stars found.");
    output.status = kCalibrationFailed;
    return output;
  }

  say("Astrometry fit for " + std::to_string(solution.pairCount) + " stars, rms " +
      FormatC("%.3g", solution.rms) + " pixel(s) (" + FormatC("%.3g", solution.rms * t.scale) +
      " arc sec)");
  say("Pixscale: " + FormatC("%.3f", t.scale) + " arcsec/pixel. Field rotation: " +
      FormatC("%.3g", t.phi) + " deg");

  double jd = julianDate;
  if (options.convertToHjd) {
    jd = astro::HeliocentricCorrection(julianDate - 2400000.5, solution.centreRa,
                                       solution.centreDec) +
         2400000.5;
  }
  std::string& text = output.phtText;
  text += FormatC("FIELD                 =%17s\r\n", label.c_str());
  text += FormatC("NSTARS                =%17d\r\n", static_cast<int>(stars.size()));
  text += FormatC("JD                    =%17.8f\r\n", jd);
  text += FormatC("EQUINOX               =%17.8f\r\n", epoch);
  text += FormatC("RA (hours)            =%17.6f\r\n", solution.centreRa);
  text += FormatC("DEC (deg)             =%17.6f\r\n", solution.centreDec);
  text += FormatC("FIELD ROTATION (deg)  =%17.6f\r\n", t.phi);
  text += FormatC("PIXSCALE              =%17.6f\r\n", t.scale);
  text += FormatC("AST_ERROR (pix)       =%17.6f\r\n", solution.rms);

  // The DAT text is made whatever the option says: whether it is written is
  // decided when the files are saved, in frame order.
  std::string& xy = output.datText;
  for (const StarEntry& s : stars) {
    double ra = 0.0, dec = 0.0;
    astro::PrecessCoordinates(s.ra, s.dec, epoch, 0.0, 0.0, ra, dec, 2000.0);
    const double x = options.flipX ? width - s.x : s.x;
    const double y = options.flipY ? height - s.y : s.y;
    text += FormatC("%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f\r\n", ra, dec,
                    s.mag - static_cast<double>(meanComparison), s.magErr,
                    static_cast<double>(s.fwhm), x, y);
    xy += FormatC("%4d %4d\r\n", static_cast<int>(std::trunc(x)) - 1,
                  static_cast<int>(std::trunc(y)));
  }
  output.comparisonStars = found;
  output.solved = true;
  return output;
}

int SavePhotometry(const PhotometryOutput& output, RunOptions& options, const LogSink& log,
                   std::string* writtenPhtPath, PhtNameBook* phtNames) {
  if (!output.solved) return output.status;
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  std::string phtPath = output.phtPath;
  // Two frames less than about 9 s apart share the JD part of the name: the
  // later one of a run gets "_2", "_3", ... instead of replacing the first.
  if (phtNames && !options.nameByImage) {
    bool renamed = false;
    const std::string claimed = phtNames->Claim(phtPath, renamed);
    if (renamed) {
      say("PHT file name '" + phtPath + "' is already taken in this run: writing '" + claimed +
          "'");
      phtPath = claimed;
    }
  }
  // Written whole to a temporary file and renamed, so an interrupted write
  // never leaves a cut PHT file in place of a good one.
  if (!tellwyn::WriteFileAtomically(phtPath, output.phtText).ok()) {
    say("I/O ERROR: Cannot open output file: " + phtPath);
    return kCannotOpenOutput;
  }
  if (options.writeXyDat && !tellwyn::WriteFileAtomically(output.datPath, output.datText).ok()) {
    say("I/O ERROR: Cannot open output XY DAT file!");
    options.writeXyDat = 0;
  }
  say("PHT file written: " + phtPath + " (" + ComparisonStarsText(output.comparisonStars) + ")");
  if (writtenPhtPath) *writtenPhtPath = phtPath;
  return 0;
}

int WritePhotometry(const std::vector<StarListRecord>& stars, const std::string& selectedName,
                    const ApcRegistryEntry& entry, const IdentificationSettings& settings,
                    RunOptions& options, int width, int height, double julianDate, double epoch,
                    const std::string& filter, const LogSink& log, std::string* writtenPhtPath,
                    PhtNameBook* phtNames) {
  const PhotometryOutput output = PreparePhotometry(stars, selectedName, entry, settings, options,
                                                    width, height, julianDate, epoch, filter, log);
  return SavePhotometry(output, options, log, writtenPhtPath, phtNames);
}

}  // namespace kestrune
