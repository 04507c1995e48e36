// Readers for the two source catalogues of the demo field: the binary
// Tycho-2 extract (16-byte little-endian records) and the text list of GCVS
// variables ("number ra_hours dec_degrees magnitude" per line).
#pragma once

#include <string>
#include <vector>

namespace demo {

// One Tycho-2 record, decoded. Positions J2000.0; the RA proper motion is
// the catalogue's (mu_alpha * cos dec) in mas/yr; vmag is V.
struct TychoStar {
  double ra = 0.0;     // hours
  double dec = 0.0;    // degrees
  double pmRa = 0.0;   // mas/yr along the great circle (as the catalogue gives it)
  double pmDec = 0.0;  // mas/yr
  double vmag = 0.0;
  double extra = 0.0;  // B - V
};

struct GcvsStar {
  int number = 0;
  double ra = 0.0;   // hours
  double dec = 0.0;  // degrees
  double mag = 0.0;
};

// Reads every whole record of `path`. Returns false (with `error` set) when
// the file cannot be opened; a trailing partial record is ignored.
bool ReadTychoCatalogue(const std::string& path, std::vector<TychoStar>& stars, std::string& error);

// Decodes one 16-byte record.
TychoStar DecodeTychoRecord(const unsigned char* record);

// Reads lines until the first one that does not hold four numbers.
bool ReadGcvsList(const std::string& path, std::vector<GcvsStar>& stars, std::string& error);

}  // namespace demo
