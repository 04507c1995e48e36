// Choosing and marking comparison stars in a field's APC catalogue.
//
// A good comparison star is constant (no GCVS number, not a planted
// variable), well exposed but far from saturation, isolated from other
// catalogue stars and close enough to the field centre to be on every frame
// despite pointing offsets. The mark is the letter c in the row's flag
// column (the last field of the row).
#pragma once

#include <string>
#include <vector>

namespace demo {

// One star row of an APC file, as far as the choice needs it.
struct ApcStar {
  int line = 0;          // 0-based line number in the file
  int variable = 0;      // GCVS number, 0 for none
  double ra = 0.0;       // hours
  double dec = 0.0;      // degrees
  double mag = 0.0;
  char flag = '-';
};

// Parses a star row ("%d %d %d %f %d %d %f %lf %lf %lf %f %c"); false
// unless all twelve fields are there. The declination's sign is taken from
// the degrees field's text, so "-0" keeps it.
bool ParseApcRow(const std::string& line, ApcStar& star);

struct ComparisonRequest {
  double centreRa = 0.0;      // hours
  double centreDec = 0.0;     // degrees
  double maxDistance = 0.9;   // degrees from the centre along either axis
  double brightest = 8.3;     // V range of the candidates
  double faintest = 9.3;
  double isolation = 120.0;   // arcsec free of any other catalogue star
  double spacing = 1200.0;    // arcsec between two chosen stars
  int count = 4;
  // Positions (hours, degrees) that must not be chosen: the planted variables.
  std::vector<std::pair<double, double>> avoid;
  // Stars on the frames that the catalogue lacks (hours, degrees): a
  // comparison star needs `isolation` arcsec free of these too, because the
  // reducer gives a comparison star to the first detected star close to it.
  std::vector<std::pair<double, double>> uncatalogued;
};

// Picks up to request.count stars from `stars` (brightness closest to the
// middle of the range first). Returns indexes into `stars`.
std::vector<int> ChooseComparisonStars(const std::vector<ApcStar>& stars,
                                       const ComparisonRequest& request);

// Reads the APC file, chooses the stars, sets their flag to 'c' (all other
// flags are left as they are) and rewrites the file with its own line ends.
// Returns the chosen stars; false with `error` on I/O failure or when fewer
// than three stars qualify.
bool MarkComparisonStars(const std::string& apcPath, const ComparisonRequest& request,
                         std::vector<ApcStar>& chosen, std::string& error);

}  // namespace demo
