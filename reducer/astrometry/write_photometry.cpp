/*
 * Turns one reduced frame into its PHT and XY DAT texts and writes them. PreparePhotometry builds
 * identification stars from the star list, mirrored as the flip options ask, then solves the
 * astrometry, maps every star to the sky with the solved transform, calibrates the magnitudes
 * against the comparison stars and formats the header and star lines, all without touching disk.
 * SavePhotometry takes that output, claims a unique PHT name from a shared PhtNameBook when one is
 * given, and writes the PHT file and, if asked, the DAT file atomically. WritePhotometry chains
 * the two for one frame, and the path helpers derive both file names from the selected frame's
 * path and the field label.
 */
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
  // The dot is searched only from the file name's start: "run.1/a.fits" gives slash 5, nameStart
  // 6, dot 7, so "run.1/a"; "./x" has no dot after position 2 and is returned whole.
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find('.', nameStart);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

// The trailing slash is kept so a file name can be appended directly; a bare name yields "", so
// the appended name stays relative like the original.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Difference of two right ascensions in hours, across 0 h the short way.
double RaDifference(double a, double b) {
  // Taking fabs before fmod keeps d in [0, 24), and folding values above 12 gives the shorter arc:
  // a = 23.5, b = 0.5 gives 23, then 24 - 23 = 1.
  double d = std::fmod(std::fabs(a - b), 24.0);
  if (d > 12.0) d = 24.0 - d;
  return d;
}

std::string ComparisonStarsText(int count) {
  // With no comparison stars the mean is 0 and nothing is subtracted from the magnitudes, hence
  // the wording.
  if (count == 0) return "0 comparison stars: magnitudes are instrumental";
  return std::to_string(count) + (count == 1 ? " comparison star" : " comparison stars");
}

// The listed printable characters are the ones reserved in Windows file names; codes below 0x20
// and 0x7f are control characters.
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
  // A name of only dots such as "." or ".." would still name the folder itself or its parent, so
  // it becomes as many underscores; an empty name stays empty.
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) {
    out.assign(out.size(), '_');
  }
  return out;
}

int CalibrateMagnitudes(const std::vector<StarEntry>& frameStars,
                        std::vector<StarEntry>& catalogue, double raTolerance,
                        double decTolerance, float& mean) {
  // Frame stars earlier in the list choose first, and the catalogue is changed in place, so a
  // second call with the same catalogue finds only stars still flagged 'c'.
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
  // Since PHT magnitudes are s.mag minus this mean, the calibrated magnitudes of the stars that
  // took one average 0.
  mean = found > 0 ? sum / static_cast<float>(found) : 0.0f;
  return found;
}

std::string PhotometryFieldLabel(const std::string& filter, const std::string& fieldName) {
  return filter + "_" + fieldName;
}

std::string PhotometryFilePath(const std::string& selectedName, const std::string& fieldLabel,
                               double julianDate, bool nameByImage) {
  // Image-form names skip the JD and the label entirely.
  if (nameByImage) return CutAtFirstDot(selectedName) + ".pht";
  // With JD 2459123.45678 the "%9.4f" part is "9123.4568"; four decimals of a day are 8.64 s,
  // which is why close frames collide.
  return FolderOf(selectedName) +
         FormatC("%s_%9.4f", SafeFileNamePart(fieldLabel).c_str(), julianDate - 2450000.0) + ".pht";
}

// The lock covers both the lookup and every insert, so two threads claiming one path never both
// get it; a candidate that was itself claimed directly earlier is skipped too.
std::string PhtNameBook::Claim(const std::string& path, bool& renamed) {
  std::lock_guard<std::mutex> lock(mutex_);
  renamed = false;
  if (taken_.insert(path).second) return path;
  renamed = true;
  // Only a literal ".pht" ending is split off; any other path gets the suffix appended at its very
  // end.
  const bool hasExtension = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pht") == 0;
  const std::string stem = hasExtension ? path.substr(0, path.size() - 4) : path;
  const std::string extension = hasExtension ? ".pht" : "";
  for (int n = 2;; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + extension;
    if (taken_.insert(candidate).second) return candidate;
  }
}

// The DAT name ignores nameByImage and always follows the frame's own name.
std::string XyDatFilePath(const std::string& selectedName) {
  return CutAtFirstDot(selectedName) + ".dat";
}

namespace {

// The frame's stars for the identification, mirrored as the options ask.
std::vector<StarEntry> IdentificationStars(const PhotometryJob& job) {
  const RunOptions& options = job.options;
  std::vector<StarEntry> stars;
  stars.reserve(job.stars.size());
  for (size_t i = 0; i < job.stars.size(); ++i) {
    const StarListRecord& record = job.stars[i];
    StarEntry s;
    s.index = static_cast<int>(i);
    // Mirroring uses width - x, so width 1000 and x 10 give 990; AppendStarLines applies the same
    // mirror with the same width, which gives back 10 if x is unchanged in between.
    s.x = options.flipX ? job.frame.width - static_cast<double>(record.x) : record.x;
    s.y = options.flipY ? job.frame.height - static_cast<double>(record.y) : record.y;
    s.mag = record.mag;
    s.magErr = record.err;
    s.fwhm = record.fwhm;
    s.shift = record.shift;
    // index keeps the star-list position; -1 marks a star not yet paired with a catalogue star.
    s.match = -1;
    stars.push_back(s);
  }
  return stars;
}

// The PHT header lines, from the field label to the astrometric error.
std::string PhtHeaderText(const PhotometryJob& job, const std::string& label, size_t starCount,
                          const AstrometricSolution& solution) {
  const SimilarityTransform& t = solution.transform;
  double jd = job.frame.julianDate;
  // The correction works on the modified JD (JD - 2400000.5) at the solved field centre, and the
  // sum puts the result back on the full JD scale; the file name still uses the uncorrected JD.
  if (job.options.convertToHjd) {
    jd = astro::HeliocentricCorrection(job.frame.julianDate - 2400000.5, solution.centreRa,
                                       solution.centreDec) +
         2400000.5;
  }
  std::string text;
  // Each key is padded to 22 characters and its value right-aligned in 17, with CRLF line ends.
  text += FormatC("FIELD                 =%17s\r\n", label.c_str());
  text += FormatC("NSTARS                =%17d\r\n", static_cast<int>(starCount));
  text += FormatC("JD                    =%17.8f\r\n", jd);
  text += FormatC("EQUINOX               =%17.8f\r\n", job.frame.epoch);
  text += FormatC("RA (hours)            =%17.6f\r\n", solution.centreRa);
  text += FormatC("DEC (deg)             =%17.6f\r\n", solution.centreDec);
  text += FormatC("FIELD ROTATION (deg)  =%17.6f\r\n", t.phi);
  text += FormatC("PIXSCALE              =%17.6f\r\n", t.scale);
  text += FormatC("AST_ERROR (pix)       =%17.6f\r\n", solution.rms);
  return text;
}

// One PHT line per star (J2000.0 position, calibrated magnitude, stored
// position) appended to `pht`, and its XY DAT line to `dat`.
void AppendStarLines(const PhotometryJob& job, const std::vector<StarEntry>& stars, float meanComparison,
                     std::string& pht, std::string& dat) {
  const RunOptions& options = job.options;
  const int width = job.frame.width;
  const int height = job.frame.height;
  for (const StarEntry& s : stars) {
    double ra = 0.0, dec = 0.0;
    // Sky positions are precessed from the frame's epoch to 2000.0 before printing.
    astro::PrecessCoordinates(s.ra, s.dec, job.frame.epoch, 0.0, 0.0, ra, dec, 2000.0);
    const double x = options.flipX ? width - s.x : s.x;
    const double y = options.flipY ? height - s.y : s.y;
    pht += FormatC("%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f\r\n", ra, dec,
                   s.mag - static_cast<double>(meanComparison), s.magErr,
                   static_cast<double>(s.fwhm), x, y);
    // Coordinates are truncated toward zero: x 12.9 and y 7.6 are written as 11 and 7.
    dat += FormatC("%4d %4d\r\n", static_cast<int>(std::trunc(x)) - 1,
                   static_cast<int>(std::trunc(y)));
  }
}

}  // namespace

PhotometryOutput PreparePhotometry(const PhotometryJob& job, const LogSink& log) {
  // An empty LogSink simply drops every line.
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  PhotometryOutput output;
  const std::string label = PhotometryFieldLabel(job.frame.filter, job.entry.name);
  // Paths are set before solving, so even a failed output carries them.
  output.phtPath = PhotometryFilePath(job.selectedName, label, job.frame.julianDate, job.options.nameByImage != 0);
  output.datPath = XyDatFilePath(job.selectedName);

  std::vector<StarEntry> stars = IdentificationStars(job);
  AstrometricSolution solution = SolveAstrometry(stars, job.entry, job.frame.epoch, job.frame.width,
                                                 job.frame.height, job.settings, log);
  // solved stays false here, so SavePhotometry writes nothing and passes this status on.
  if (solution.status != AstrometryStatus::Ok) {
    output.status = solution.status;
    return output;
  }

  const SimilarityTransform& t = solution.transform;
  // Every star, matched or not, gets a sky position from the transform about the solved centre.
  for (StarEntry& s : stars) FrameToSky(t, solution.centreRa, solution.centreDec, s.x, s.y, s.ra, s.dec);

  // Tolerances of the brightness calibration from the cross-identification
  // radius in pixels.
  const double r = job.settings.crossIdRadius;
  // Pixels times arcsec per pixel over 3600 gives degrees: radius 3 at scale 2 is 6 arcsec,
  // 0.00167 deg; the RA tolerance is widened by 1/cos(dec), doubling it at dec 60.
  const double raTolerance = r * t.scale / 56000.0 / std::cos(solution.centreDec * kRadiansPerDegreeAstrometric);
  const double decTolerance = r * t.scale / 3600.0;
  float meanComparison = 0.0f;
  const int found = CalibrateMagnitudes(stars, solution.catalogue, raTolerance, decTolerance,
                                        meanComparison);
  // Every comparison star of the solution must be found; a partial match fails the frame with no
  // file, while 0 of 0 passes.
  if (found != solution.comparisonCount) {
    say("Brightness calibration error: only " + std::to_string(found) + " of " +
        std::to_string(solution.comparisonCount) + " stars found.");
    output.status = AstrometryStatus::CalibrationFailed;
    return output;
  }

  say("Astrometry fit for " + std::to_string(solution.pairCount) + " stars, rms " +
      FormatC("%.3g", solution.rms) + " pixel(s) (" + FormatC("%.3g", solution.rms * t.scale) +
      " arc sec)");
  say("Pixscale: " + FormatC("%.3f", t.scale) + " arcsec/pixel. Field rotation: " +
      FormatC("%.3g", t.phi) + " deg");

  // NSTARS counts every star of the list, not only the matched ones.
  output.phtText = PhtHeaderText(job, label, stars.size(), solution);
  // The DAT text is made whatever the option says: whether it is written is
  // decided when the files are saved, in frame order.
  AppendStarLines(job, stars, meanComparison, output.phtText, output.datText);
  output.comparisonStars = found;
  output.solved = true;
  return output;
}

PhotometryFiles SavePhotometry(const PhotometryOutput& output, const RunOptions& options,
                               const LogSink& log, PhtNameBook* phtNames) {
  PhotometryFiles files;
  // A failed preparation keeps its status, and phtPath stays empty.
  if (!output.solved) {
    files.status = output.status;
    return files;
  }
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
    files.status = AstrometryStatus::CannotOpenOutput;
    return files;
  }
  // A DAT failure leaves the status Ok, since the PHT file is already in place, and the success
  // line still follows.
  if (options.writeXyDat && !tellwyn::WriteFileAtomically(output.datPath, output.datText).ok()) {
    say("I/O ERROR: Cannot open output XY DAT file!");
    files.xyDatFailed = true;
  }
  say("PHT file written: " + phtPath + " (" + ComparisonStarsText(output.comparisonStars) + ")");
  files.phtPath = phtPath;
  return files;
}

PhotometryFiles WritePhotometry(const PhotometryJob& job, const LogSink& log, PhtNameBook* phtNames) {
  return SavePhotometry(PreparePhotometry(job, log), job.options, log, phtNames);
}

}  // namespace kestrune
