// The last step of reducing a frame: take the star list, solve the
// astrometry against the field's APC catalogue, calibrate the magnitudes
// against the comparison stars and write the PHT file (and the XY DAT file).
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "reducer/astrometry/astrometry_status.h"
#include "reducer/astrometry/star_entry.h"
#include "reducer/reduction/reducer_settings.h"
#include "reducer/reduction/star_list_file.h"

namespace kestrune {

// The PHT paths written in one run. Two frames of one field and filter less
// than about 9 s apart get the same "%9.4f" name; the later one is written
// as "<name>_2.pht", then "_3", ... . A new run starts with an empty book,
// so a rerun replaces the files of the earlier run. Safe to share between
// threads.
class PhtNameBook {
 public:
  // Returns `path` when it was not taken yet in this run, else the first
  // free "<path without .pht>_N.pht" (N = 2, 3, ...); the returned path is
  // taken from then on. `renamed` tells whether it differs from `path`.
  std::string Claim(const std::string& path, bool& renamed);

 private:
  std::mutex mutex_;
  std::set<std::string> taken_;
};

// One frame's output: its star list and everything the files are made from.
struct PhotometryJob {
  std::vector<StarListRecord> stars;  // the frame's star list, as ReduceFrame gives it
  std::string selectedName;  // the frame as selected (names the PHT and XY DAT files)
  ApcRegistryEntry entry;    // the frame's field
  IdentificationSettings settings;
  RunOptions options;        // flips, file naming, HJD; WritePhotometry also reads writeXyDat
  FrameInfo frame;           // width, height, mid-exposure JD, epoch, filter
};

// What the output step makes of one frame before anything is written.
struct PhotometryOutput {
  // NotEnoughCatalogueStars, NotEnoughCommonStars or CannotTransform from the
  // astrometry, CalibrationFailed, else Ok.
  AstrometryStatus status = AstrometryStatus::Ok;
  bool solved = false;   // the PHT text is ready (astrometry and calibration succeeded)
  int comparisonStars = 0;  // comparison stars found (all of the box's)
  std::string phtPath;   // before any renaming by a PhtNameBook
  std::string phtText;   // the whole PHT file
  std::string datPath;
  std::string datText;   // the whole XY DAT file (written only when asked for)
};

// What saving a frame's output gave.
struct PhotometryFiles {
  AstrometryStatus status = AstrometryStatus::Ok;
  std::string phtPath;            // the PHT file written; empty when none was
  bool xyDatFailed = false;       // the XY DAT file could not be written (its error was logged)
};

// Solves the astrometry of the frame's star list against the field's APC
// catalogue, calibrates the magnitudes against the comparison stars and
// forms the PHT and XY DAT texts. Writes no file and changes nothing shared,
// so frames can be prepared side by side. Log lines (astrometry failures,
// "Brightness calibration error: ...", "Astrometry fit for ...",
// "Pixscale: ...") go through `log`.
PhotometryOutput PreparePhotometry(const PhotometryJob& job, const LogSink& log);

// Writes the prepared files. With `phtNames`, a default-form name already
// written in this run gets a "_2", "_3", ... suffix (and a log line) unless
// options.nameByImage is set. The PHT file and, when options.writeXyDat is
// set, the XY DAT file are replaced atomically; a DAT file that cannot be
// written logs its error and sets xyDatFailed (a run then writes no more DAT
// files). A written file ends with the line "PHT file written: <path> (<n>
// comparison stars)" ("0 comparison stars: magnitudes are instrumental" when
// the box holds none). The status is the prepared one when nothing was
// prepared, CannotOpenOutput when the PHT file cannot be created, else Ok.
PhotometryFiles SavePhotometry(const PhotometryOutput& output, const RunOptions& options,
                               const LogSink& log, PhtNameBook* phtNames = nullptr);

// Both steps for one frame, with job.options deciding the XY DAT file. The
// status is Ok when the PHT file was written, CalibrationFailed when the
// brightness calibration failed (no file then), CannotOpenOutput when the
// PHT file cannot be created, or the astrometry's failure.
PhotometryFiles WritePhotometry(const PhotometryJob& job, const LogSink& log,
                                PhtNameBook* phtNames = nullptr);

// Brightness calibration: each frame star in list order takes the first
// catalogue star (in stored order) flagged 'c' whose ra and dec both differ
// from its own by less than raTolerance (hours) and decTolerance (degrees);
// a taken star's flag becomes 'n'. Right ascensions are compared the short
// way round, so 23.99999 h and 0.00001 h are 0.00002 h apart. Returns the number of stars taken and sets `mean` to the
// mean instrumental magnitude of the frame stars that took one (single
// precision; 0 when none did).
int CalibrateMagnitudes(const std::vector<StarEntry>& frameStars,
                        std::vector<StarEntry>& catalogue, double raTolerance,
                        double decTolerance, float& mean);

// "FILTER_FIELD", the label on the FIELD line.
std::string PhotometryFieldLabel(const std::string& filter, const std::string& fieldName);

// Path of the PHT file. nameByImage 0: "<folder of selectedName>/<label>_%9.4f.pht"
// with JD - 2450000, where characters of the label that are unsafe in a file
// name (path separators, control characters, ...) are replaced by '_';
// nameByImage 1: selectedName cut at the first '.' of its file name + ".pht".
std::string PhotometryFilePath(const std::string& selectedName, const std::string& fieldLabel,
                               double julianDate, bool nameByImage);

// Path of the XY DAT file: selectedName cut at the first '.' of its file name + ".dat".
std::string XyDatFilePath(const std::string& selectedName);

// Replaces every character of `name` that could leave a folder or is
// unsafe in a file name ('/', '\\', ':', control characters, ...) by '_', and
// a name made only of dots by underscores.
std::string SafeFileNamePart(const std::string& name);

}  // namespace kestrune
