// The demo field: the real stars around the eclipsing binary RT And from the
// Tycho-2 extract, fainter synthetic background stars the extract lacks,
// and the variable stars (RT And with its eclipses, plus planted pulsators
// on two constant catalogue stars). Everything else is constant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo_frames/light_curves.h"
#include "tools/demo_frames/sky_geometry.h"

namespace demo {

// RT And (GCVS): elements of its eclipses.
inline constexpr double kRtAndRa = 23.1861384;   // hours, J2000
inline constexpr double kRtAndDec = 53.025842;   // degrees, J2000
EclipsingBinary RtAndElements();

struct FieldStar {
  int catalogueIndex = -1;  // record number in tycho2.cat, -1 for a synthetic star
  double ra = 0.0;          // hours, J2000.0
  double dec = 0.0;         // degrees, J2000.0
  double pmRa = 0.0;        // mas/yr of RA angle (catalogue value / cos dec)
  double pmDec = 0.0;       // mas/yr
  double vmag = 0.0;        // V; for a variable, its magnitude at maximum light
  int variable = -1;        // index into DemoField::variables, or -1
  int gcvsNumber = 0;       // GCVS number when a known variable lies within 10"
};

struct VariableStar {
  std::string name;
  int star = -1;            // index into DemoField::stars
  bool eclipsing = false;   // which of the two models applies
  EclipsingBinary eclipses;
  PulsatingStar pulsation;
  double period = 0.0;      // days
  double brightMag = 0.0;
  double faintMag = 0.0;
};

struct DemoFieldRequest {
  std::string tychoPath;
  std::string gcvsPath;
  double centreRa = 23.0 + 11.2 / 60.0;  // pointing, J2000 (the APC field centre)
  double centreDec = 53.0 + 2.0 / 60.0;
  CameraGeometry camera;
  int backgroundStars = 700;            // synthetic stars over the frame area
  double backgroundBright = 10.8;       // their V range
  double backgroundFaint = 12.8;
  uint64_t seed = 20240910;
};

struct DemoField {
  double centreRa = 0.0;
  double centreDec = 0.0;
  CameraGeometry camera;
  std::vector<FieldStar> stars;  // catalogue stars (file order), then synthetic ones
  std::vector<VariableStar> variables;
};

// The request for a square frame of `size` pixels from the catalogues in
// `catalogsFolder` (tycho2.cat, gcvs.cat); the background star count keeps
// its density per pixel whatever the size. The same arguments always give
// the same field.
DemoFieldRequest FieldRequestFor(const std::string& catalogsFolder, int size, double rotation,
                                 int seed);

// Reads the catalogues and builds the field. False with `error` when a
// catalogue cannot be read or RT And is not in the extract.
bool BuildDemoField(const DemoFieldRequest& request, DemoField& field, std::string& error);

// V magnitude of a star at `jd` (constant stars return vmag).
double StarMagnitude(const DemoField& field, const FieldStar& star, double jd);

// Angular separation in arcseconds of two positions (hours, degrees).
double SeparationArcsec(double ra1, double dec1, double ra2, double dec2);

}  // namespace demo
