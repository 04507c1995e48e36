// Test fixtures shared by the run and window tests: a synthetic star field
// with its APC catalogue and FITS frames rendered from it, zip archives, and
// a scratch folder that removes itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/synthframe/synth_frame.h"

namespace kestrune_test {

// A fresh folder under the system temporary folder, removed with its
// contents when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder with a trailing '/'.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

struct FieldStar {
  double xi = 0.0;   // arcsec, towards east (increasing RA)
  double eta = 0.0;  // arcsec, towards north
  double ra = 0.0;   // hours, J2000
  double dec = 0.0;  // degrees, J2000
  double mag = 0.0;
  bool comparison = false;
};

struct SyntheticField {
  std::string name = "SYNTH1";
  double ra = 10.0;          // centre, hours
  double dec = 30.0;         // centre, degrees
  double pixelScale = 13.8;  // arcsec per pixel (the reducer's default)
  int width = 256;
  int height = 256;
  std::vector<FieldStar> stars;
};

// 40 stars within the frame, 9th to 12th magnitude, the five brightest
// marked as comparison stars. Deterministic for a seed.
SyntheticField MakeSyntheticField(uint64_t seed = 7);

// Writes the field's APC file (header line and one row per star, CR LF).
void WriteFieldApc(const SyntheticField& field, const std::string& apcPath);

// The header of a reducible frame of the field: DATE-OBS, TIME-OBS,
// EXPTIME, FILTER "V", OBJECT = field name.
synth::FrameHeader FieldHeader(const SyntheticField& field);

// Renders the field (x grows with RA, y with Dec, as the reducer's default
// flips expect) and writes it as a 16-bit FITS frame. Returns false on a
// write error.
bool WriteFieldFrame(const SyntheticField& field, const std::string& path, const synth::FrameHeader& header,
                     uint64_t noiseSeed);

// A base folder holding APCs/synth1.apc for the field and, in "night/",
// frames f1.fits, f2.fits, ... one per entry of `times` (TIME-OBS values; an
// empty entry writes a frame without DATE-OBS, which the reducer rejects).
struct SyntheticNight {
  explicit SyntheticNight(const std::vector<std::string>& times);
  ScratchFolder scratch;
  SyntheticField field;
  std::vector<std::string> frames;
};

// Writes a zip archive with the given (stored name, file contents) entries,
// in order. Returns false on error.
bool WriteZip(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& entries);

// The whole contents of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// The lines of a text (split at '\n', a trailing '\r' removed, no empty
// last line).
std::vector<std::string> SplitLines(const std::string& text);

// Files in a folder whose names end with `suffix`, sorted.
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix);

}  // namespace kestrune_test
