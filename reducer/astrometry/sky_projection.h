// Tangent-free standard coordinates around a field centre and their inverse.
// Right ascensions in hours, declinations and offsets in degrees.
#pragma once

#include "common/angle_units.h"

namespace kestrune {

// Every angle of the matching and output code is converted with these.
using tellwyn::kDegreesPerRadianAstrometric;
using tellwyn::kRadiansPerDegreeAstrometric;

// Position of the star (ra, dec) relative to the centre (centreRa,
// centreDec) as two angles in degrees: xi along RA (positive towards larger
// RA), eta along Dec.
void StandardCoordinates(double centreRa, double centreDec, double ra, double dec, double& xi,
                         double& eta);

// Inverse step: the sky position reached from the centre by the offsets p
// (degrees along RA, sign as -xi) and q (degrees along Dec, as eta). RA is
// returned in [0, 24] hours. Zero offsets return the centre itself.
void SkyFromOffsets(double centreRa, double centreDec, double p, double q, double& ra,
                    double& dec);

}  // namespace kestrune
