// The truth file of a demo run: what was planted, for checks and reports.
//
// Text, one record per line, '#' starts a comment:
//   CENTRE ra_hours dec_degrees
//   CAMERA width height pixel_scale rotation_deg mirror_x
//   VARIABLE "name" ra_hours dec_degrees period_days bright_mag faint_mag
//   FRAME file_name mid_jd shift_x shift_y fwhm sky
// Positions are J2000.0.
#pragma once

#include <string>
#include <vector>

namespace demo {

struct TruthVariable {
  std::string name;
  double ra = 0.0;
  double dec = 0.0;
  double period = 0.0;
  double brightMag = 0.0;
  double faintMag = 0.0;
};

struct TruthFrame {
  std::string fileName;
  double midJd = 0.0;
  double shiftX = 0.0, shiftY = 0.0;
  double fwhm = 0.0, sky = 0.0;
};

struct Truth {
  double centreRa = 0.0, centreDec = 0.0;
  int width = 0, height = 0;
  double pixelScale = 0.0, rotation = 0.0;
  bool mirrorX = false;
  std::vector<TruthVariable> variables;
  std::vector<TruthFrame> frames;
};

bool WriteTruthFile(const std::string& path, const Truth& truth, std::string& error);
// False with `error` when the file cannot be opened or a record is malformed.
bool ReadTruthFile(const std::string& path, Truth& truth, std::string& error);

}  // namespace demo
