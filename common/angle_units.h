// Degree and radian conversion factors, in one place.
//
// Most code uses the exact pair. A few computations keep the shorter factors
// they were designed with, because the files they write (PHT coordinates, APC
// contents, HJD) depend on the last digits: those factors are named for
// where they belong and must not be replaced by the exact ones.
#pragma once

#include <numbers>

namespace tellwyn {

// Exact conversions (to double precision).
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;  // 0.017453292519943295
inline constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;  // 57.29577951308232

// Plate solution, standard coordinates and positional match tolerances: the
// written RA/Dec and the matches depend on this ten-digit value.
inline constexpr double kRadiansPerDegreeAstrometric = 0.01745329252;
// Its reciprocal, 1 / kRadiansPerDegreeAstrometric to double precision.
inline constexpr double kDegreesPerRadianAstrometric = 57.295779512896175;

// Precession works with pi to nine decimals; the positions written to PHT
// files, the matching of catalogue stars and the HJD depend on it.
inline constexpr double kPiForPrecession = 3.141592653;
// The precession angles' arcseconds per radian, to one decimal, for the same
// reason.
inline constexpr double kArcsecondsPerRadianForPrecession = 206264.8;

// The heliocentric correction's star and Sun vectors take degrees with this
// factor; the stored HJD depends on it.
inline constexpr double kRadiansPerDegreeForHeliocentric = 0.01745329251;

// The field catalogue creator takes its cosines of the declination (search
// window, proper motion in RA, duplicate tolerance) with this factor; which
// stars an APC file holds, and their proper motions, depend on it.
inline constexpr double kRadiansPerDegreeForFieldCatalogue = 0.0174532;

// A sky position, RA in hours and Dec in degrees, as two angles in radians
// (the RA turned into degrees first, times 15), with the factor the caller's
// computation is defined with.
struct RadianPosition {
  double ra = 0.0;
  double dec = 0.0;
};
inline constexpr RadianPosition PositionInRadians(double raHours, double decDegrees,
                                                  double radiansPerDegree = kRadiansPerDegree) {
  return {raHours * 15.0 * radiansPerDegree, decDegrees * radiansPerDegree};
}

}  // namespace tellwyn
