// The one in-memory star record of the matching and output steps. The same
// type holds the catalogue stars of a frame's box and the frame's own stars;
// the comments say what each field means for either kind.
#pragma once

namespace kestrune {

struct StarEntry {
  // Catalogue: 1-based ordinal of the row in the APC file (every star row
  // counts, inside the box or not). Frame: position in the star list, from 0.
  int index = 0;
  // Catalogue: -xi * 3600, standard coordinate along RA in arcsec, sign
  // reversed. Frame: pixel x after the flips.
  double x = 0.0;
  // Catalogue: eta * 3600, standard coordinate along Dec in arcsec.
  // Frame: pixel y after the flips.
  double y = 0.0;
  // Catalogue magnitude, or the frame star's instrumental magnitude.
  double mag = 0.0;
  // Frame: magnitude error. Catalogue: unused.
  double magErr = 0.0;
  // Position of the partner star in the other list's magnitude-index order,
  // or -1 when the star has no partner.
  int match = -1;
  // Catalogue: position at the observation epoch. Frame: position from the
  // astrometric solution. Hours and degrees.
  double ra = 0.0;
  double dec = 0.0;
  // Catalogue: the APC flag character ('c' marks a comparison star).
  char flag = '-';
  // Frame: FWHM and centroid shift in pixels.
  float fwhm = 0.0f;
  float shift = 0.0f;
};

}  // namespace kestrune
