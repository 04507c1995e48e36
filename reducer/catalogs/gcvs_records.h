// GCVS 5.1 lines (gcvs5.txt: fields separated by '|') and the lines of
// CATALOGS/gcvs.cat that the APC creator reads ("%d %lf %lf %lf": GCVS
// number, J2000 RA in hours, Dec in degrees, mean magnitude).
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

struct GcvsVariable {
  int number = 0;           // constellation code * 10000 + star number
  double raHours = 0.0;     // J2000
  double decDegrees = 0.0;  // J2000
  double magnitude = 0.0;   // mean of maximum and minimum
};

enum class GcvsLineKind {
  Variable,     // a variable with a position and a magnitude
  Blank,        // an empty line
  NoPosition,   // the position field is blank: left out
  NoMagnitude,  // the magnitude at maximum is blank: left out
  Damaged,      // the line does not have the published layout
};

struct GcvsLine {
  GcvsLineKind kind = GcvsLineKind::Damaged;
  GcvsVariable variable;  // for Variable
  std::string problem;    // for Damaged: what is wrong
};

// Reads one line of gcvs5.txt (without its line end). The mean magnitude
// is (max + min) / 2 when the first minimum is a magnitude, max +
// amplitude / 2 when it is an amplitude "(0.45)", and max alone when it is
// blank. Limit signs ('<', '>') and uncertainty marks (':') are dropped:
// the number beside them is used as it stands, in whatever photometric
// system the line gives.
GcvsLine ParseGcvsLine(std::string_view line);

// One line of gcvs.cat, with its CR LF.
std::string FormatGcvsCatalogueLine(const GcvsVariable& variable);

}  // namespace kestrune
