// Tycho-2 main catalogue lines (206 characters, fields separated by '|',
// fixed 1-based byte columns) and the 16-byte little-endian records of
// CATALOGS/tycho2.cat that the APC creator reads:
//   int32 RA J2000 [1e-7 h], int32 Dec J2000 [1e-7 deg],
//   int16 pmRA*cos(Dec) [0.1 mas/yr], int16 pmDec [0.1 mas/yr],
//   int16 V [0.001 mag], int16 B-V [0.1 mag].
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// One star of the main catalogue as the reducer uses it.
struct TychoStar {
  double raDegrees = 0.0;   // mean position, ICRS, epoch J2000 (the observed
  double decDegrees = 0.0;  //   position for pflag X)
  double pmRa = 0.0;        // mas/yr, times cos(Dec) as published; 0 for pflag X
  double pmDec = 0.0;       // mas/yr
  double v = 0.0;           // Johnson V from BT and VT (or the one present)
  std::optional<double> bMinusV;  // only when both BT and VT are present
};

enum class TychoLineKind {
  Star,         // a star with a position and a magnitude
  NoMagnitude,  // neither BT nor VT: nothing to write
  Damaged,      // the line does not have the published layout
};

struct TychoLine {
  TychoLineKind kind = TychoLineKind::Damaged;
  TychoStar star;       // for Star
  std::string problem;  // for Damaged: what is wrong
};

// Reads one line of catalog.dat / tyc2.dat.NN (without its line end).
TychoLine ParseTychoLine(std::string_view line);

// V and B - V from the Tycho magnitudes (ESA's relation):
// V = VT - 0.090 (BT - VT), B - V = 0.850 (BT - VT).
double JohnsonV(double bt, double vt);
double JohnsonBMinusV(double bt, double vt);

using TychoRecord = std::array<unsigned char, 16>;

// B - V written for a star with only one Tycho magnitude: 99.9, which no
// star has, so it cannot be taken for a colour.
inline constexpr double kUnknownBMinusV = 99.9;

// Encodes a star. False when a value does not fit its 16-bit field (a
// proper motion beyond +-3276.7 mas/yr); `record` is then unchanged.
bool EncodeTychoRecord(const TychoStar& star, TychoRecord& record);

// The values of a record, in the units the APC creator uses.
struct DecodedTychoRecord {
  double raHours = 0.0;
  double decDegrees = 0.0;
  double pmRa = 0.0;
  double pmDec = 0.0;
  double magnitude = 0.0;
  double extra = 0.0;  // B - V
};
DecodedTychoRecord DecodeTychoRecord(const TychoRecord& record);

// The order of tycho2.cat: by RA, then Dec, then the remaining bytes, so the
// file is the same whatever order the input files came in.
bool TychoRecordBefore(const TychoRecord& a, const TychoRecord& b);

}  // namespace kestrune
