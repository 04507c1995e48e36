// The precision part of the demo report: for the bright, isolated constant
// stars of the field, the scatter of their differential magnitudes in the
// PHT files against the CCD-equation limit of the frames they were measured
// on (photon noise of star and sky and read noise at each star's best
// aperture radius, plus the noise of the comparison-star ensemble).
#pragma once

#include <string>
#include <vector>

#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/frame_scene.h"
#include "tools/demo_frames/observing_plan.h"

namespace demo {

struct PrecisionRequest {
  std::string phtFolder;          // the PHT files of the run
  std::string apcPath;            // the field's APC file, comparison stars flagged c
  int seed = 1;                   // the render's --seed (conditions of each frame)
  double readNoise = kCameraReadNoise;  // electrons; the demo camera's gain is 1 e-/ADU
  double brightest = 8.0;         // V range of the stars reported
  double faintest = 10.0;
  double isolation = 15.0;        // pixels free of any star less than 4 mag fainter
};

struct StarPrecision {
  std::string name;    // hhmmss+ddmmss (J2000), as the database names stars
  double vmag = 0.0;
  int frames = 0;
  double scatter = 0.0;  // standard deviation of the differential magnitude, mag
  double limit = 0.0;    // CCD-equation limit, quadratic mean over the frames, mag
};

struct PrecisionSummary {
  std::vector<StarPrecision> stars;  // by V
  int comparisons = 0;
  double rmsScatter = 0.0;
  double rmsLimit = 0.0;
  double meanRatio = 0.0;  // mean of scatter / limit
};

// Reads every PHT file of the folder, matches it to its planned frame by the
// JD, and the rows to the stars of that frame by pixel position (within 1
// px). Stars measured on fewer than 90 % of the frames are left out. False
// with `error` when the APC file has no comparison star, or no PHT file
// matches a frame.
bool MeasurePrecision(const DemoField& field, const std::vector<PlannedFrame>& plan,
                      const PrecisionRequest& request, PrecisionSummary& summary, std::string& error);

// The report lines (each without a line end).
std::vector<std::string> PrecisionReportLines(const PrecisionSummary& summary, const PrecisionRequest& request,
                                              int maxStars);

}  // namespace demo
