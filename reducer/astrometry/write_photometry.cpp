#include "write_photometry.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "astro_time.h"
#include "sky_projection.h"
#include "solve_astrometry.h"
#include "star_entry.h"
#include "star_list_file.h"

namespace kestrune {
namespace {

std::string Format(const char* pattern, auto... values) {
  const int n = std::snprintf(nullptr, 0, pattern, values...);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, values...);
  return out;
}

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
      if (cat.flag == 'c' && std::fabs(cat.ra - s.ra) < raTolerance &&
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
         Format("%s_%9.4f", SafeFileNamePart(fieldLabel).c_str(), julianDate - 2450000.0) + ".pht";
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
  const double raTolerance = r * t.scale / 56000.0 / std::cos(solution.centreDec * kRadPerDeg);
  const double decTolerance = r * t.scale / 3600.0;
  float meanComparison = 0.0f;
  const int found = CalibrateMagnitudes(stars, solution.catalogue, raTolerance, decTolerance,
                                        meanComparison);
  if (found != solution.comparisonCount) {
    say("Brightness calibration error: only " + std::to_string(found) + " of " +
        std::to_string(solution.comparisonCount) + " stars found.");
    return output;
  }

  say("Astrometry fit for " + std::to_string(solution.pairCount) + " stars, rms " +
      Format("%.3g", solution.rms) + " pixel(s) (" + Format("%.3g", solution.rms * t.scale) +
      " arc sec)");
  say("Pixscale: " + Format("%.3f", t.scale) + " arcsec/pixel. Field rotation: " +
      Format("%.3g", t.phi) + " deg");

  double jd = julianDate;
  if (options.convertToHjd) {
    jd = astro::HeliocentricCorrection(julianDate - 2400000.5, solution.centreRa,
                                       solution.centreDec) +
         2400000.5;
  }
  std::string& text = output.phtText;
  text += Format("FIELD                 =%17s\r\n", label.c_str());
  text += Format("NSTARS                =%17d\r\n", static_cast<int>(stars.size()));
  text += Format("JD                    =%17.8f\r\n", jd);
  text += Format("EQUINOX               =%17.8f\r\n", epoch);
  text += Format("RA (hours)            =%17.6f\r\n", solution.centreRa);
  text += Format("DEC (deg)             =%17.6f\r\n", solution.centreDec);
  text += Format("FIELD ROTATION (deg)  =%17.6f\r\n", t.phi);
  text += Format("PIXSCALE              =%17.6f\r\n", t.scale);
  text += Format("AST_ERROR (pix)       =%17.6f\r\n", solution.rms);

  std::string& xy = output.datText;
  for (const StarEntry& s : stars) {
    double ra = 0.0, dec = 0.0;
    astro::PrecessCoordinates(s.ra, s.dec, epoch, 0.0, 0.0, ra, dec, 2000.0);
    const double x = options.flipX ? width - s.x : s.x;
    const double y = options.flipY ? height - s.y : s.y;
    text += Format("%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f\r\n", ra, dec,
                   s.mag - static_cast<double>(meanComparison), s.magErr,
                   static_cast<double>(s.fwhm), x, y);
    xy += Format("%4d %4d\r\n", static_cast<int>(std::trunc(x)) - 1,
                 static_cast<int>(std::trunc(y)));
  }
  output.solved = true;
  return output;
}

int SavePhotometry(const PhotometryOutput& output, RunOptions& options, const LogSink& log,
                   std::string* writtenPhtPath) {
  if (!output.solved) return output.status;
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  std::ofstream pht(output.phtPath, std::ios::binary | std::ios::trunc);
  if (!pht) {
    say("I/O ERROR: Cannot open output file: " + output.phtPath);
    return kCannotOpenOutput;
  }
  std::ofstream dat;
  if (options.writeXyDat) {
    dat.open(output.datPath, std::ios::binary | std::ios::trunc);
    if (!dat) {
      say("I/O ERROR: Cannot open output XY DAT file!");
      options.writeXyDat = 0;
    }
  }
  const bool writeDat = options.writeXyDat && dat.is_open();
  pht.write(output.phtText.data(), static_cast<std::streamsize>(output.phtText.size()));
  pht.close();
  if (writeDat) {
    dat.write(output.datText.data(), static_cast<std::streamsize>(output.datText.size()));
    dat.close();
  }
  if (writtenPhtPath) *writtenPhtPath = output.phtPath;
  return 0;
}

int WritePhotometry(const std::vector<StarListRecord>& stars, const std::string& selectedName,
                    const ApcRegistryEntry& entry, const IdentificationSettings& settings,
                    RunOptions& options, int width, int height, double julianDate, double epoch,
                    const std::string& filter, const LogSink& log, std::string* writtenPhtPath) {
  const PhotometryOutput output = PreparePhotometry(stars, selectedName, entry, settings, options,
                                                    width, height, julianDate, epoch, filter, log);
  return SavePhotometry(output, options, log, writtenPhtPath);
}

}  // namespace kestrune
