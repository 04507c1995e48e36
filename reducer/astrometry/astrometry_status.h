// How the astrometric solution and the photometric output of a frame ended.
#pragma once

namespace kestrune {

enum class AstrometryStatus {
  Ok,
  NotEnoughCatalogueStars,  // fewer catalogue stars in the box than the minimum
  NotEnoughCommonStars,     // too few frame stars matched catalogue stars
  CannotTransform,          // no trial reached the accepted rms
  CalibrationFailed,        // not every comparison star of the box was found: no file
  CannotOpenOutput,         // the PHT file could not be written
};

// Readable text for an AstrometryStatus.
const char* AstrometryStatusMessage(AstrometryStatus status);

// The number reports print for a status: 0, -203, -204, -205, -206, -105.
int AstrometryStatusCode(AstrometryStatus status);

}  // namespace kestrune
