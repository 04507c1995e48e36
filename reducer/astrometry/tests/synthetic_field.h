// A synthetic star field for the matching tests and the benchmark: a random
// catalogue around a centre and the pixel positions its stars take on a
// frame with a known rotation, scale and centre.
#pragma once

#include <string>
#include <vector>

#include "reducer/astrometry/field_catalogue.h"
#include "reducer/astrometry/star_entry.h"

namespace kestrune::testing {

struct SyntheticFieldOptions {
  double centreRa = 5.5;     // sky position of the frame's centre pixel (w / 2, h / 2), hours
  double centreDec = 30.0;   // degrees
  int width = 400;           // NAXIS1
  int height = 300;          // NAXIS2
  double scale = 13.8;       // arcsec per pixel
  double rotation = 0.0;     // degrees
  double halfWidth = 1.8;    // half extent of the catalogue along RA, degrees on the sky
  double halfHeight = 1.4;   // half extent along Dec, degrees
  int catalogueStars = 1200;
  double magOffset = -20.0;  // instrumental minus catalogue magnitude
  unsigned seed = 7;
  double epoch = 2000.0;     // the frame shows the stars precessed to this epoch
  double positionNoise = 0.0;  // Gaussian scatter of the frame positions, pixels
  int extraFrameStars = 0;   // faint frame stars that the catalogue does not hold
};

struct SyntheticField {
  // Catalogue rows as an APC file holds them (positions already rounded to
  // the file's precision).
  std::vector<CatalogueRow> rows;
  // Frame stars in matching coordinates (no flips), x/y in pixels; ra/dec
  // hold the true J2000.0 position; index is the position in this list.
  std::vector<StarEntry> frame;
  // Row (0-based) of the catalogue star behind each frame star, -1 for the
  // extra faint stars (which follow the catalogue stars in the list).
  std::vector<int> rowOfFrameStar;
};

SyntheticField MakeSyntheticField(const SyntheticFieldOptions& options);

// Pixel position (matching coordinates) of a sky position on that frame.
void SkyToPixel(const SyntheticFieldOptions& options, double ra, double dec, double& x, double& y);

// Writes an APC file: header line for the centre and one row per entry.
void WriteApcFile(const std::string& path, const std::string& name, double centreRa,
                  double centreDec, const std::vector<CatalogueRow>& rows);

}  // namespace kestrune::testing
