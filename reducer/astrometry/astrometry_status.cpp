/*
 * Turns each AstrometryStatus into the text and the number that reports show. Each switch names
 * every enumerator; a value outside them, such as one made by a cast, falls through to the
 * fallback after the switch.
 */
#include "reducer/astrometry/astrometry_status.h"

namespace kestrune {

const char* AstrometryStatusMessage(AstrometryStatus status) {
  switch (status) {
    case AstrometryStatus::Ok:
      return "OK";
    case AstrometryStatus::NotEnoughCatalogueStars:
      return "Not enough catalogue stars in the field's box";
    case AstrometryStatus::NotEnoughCommonStars:
      return "Not enough frame stars match catalogue stars";
    case AstrometryStatus::CannotTransform:
      return "Cannot transform: the astrometric fit stays above the accepted error";
    case AstrometryStatus::CalibrationFailed:
      return "Brightness calibration error: not every comparison star was found";
    case AstrometryStatus::CannotOpenOutput:
      return "Cannot open the output file";
  }
  // Reached only for a value outside the named enumerators.
  return "Unknown astrometry status";
}

int AstrometryStatusCode(AstrometryStatus status) {
  switch (status) {
    case AstrometryStatus::Ok:
      return 0;
    case AstrometryStatus::NotEnoughCatalogueStars:
      return -203;
    case AstrometryStatus::NotEnoughCommonStars:
      return -204;
    case AstrometryStatus::CannotTransform:
      return -205;
    case AstrometryStatus::CalibrationFailed:
      return -206;
    case AstrometryStatus::CannotOpenOutput:
      // Failing to open the output uses -105, outside the -2xx numbers of the solution failures.
      return -105;
  }
  // Fallback code for a value outside the named enumerators.
  return -1;
}

}  // namespace kestrune
