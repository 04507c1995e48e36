// One demo frame as the camera sees it: the observing conditions of the
// night (seeing, sky, transparency, pointing offset) and every star's pixel
// position and flux at the frame's time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/observing_plan.h"

namespace demo {

struct FrameConditions {
  double fwhm = 2.3;        // pixels
  double sky = 800.0;       // ADU per pixel
  double extinction = 0.0;  // magnitudes lost to the atmosphere
  double shiftX = 0.0;      // pointing offset, pixels
  double shiftY = 0.0;
};

// Seeded, repeatable conditions for frame `index`: FWHM 2.15..2.5 px, sky
// 600..1100 ADU, extinction 0..0.15 mag, pointing offsets within +-5 px
// (a mount that re-centres the field on each frame).
FrameConditions ConditionsForFrame(uint64_t seed, int index);

// Photometric zero point: a star of V = zeroPoint gives 1 ADU in the frame
// (before extinction). With 21.4 a V = 8 star at FWHM 2.15 px peaks near
// 40 000 ADU, below the reducer's saturation level of 56 000; the few
// stars brighter than V 7.6 saturate, as they would on a real camera.
inline constexpr double kZeroPoint = 21.4;

// The camera: 1 electron per ADU, read noise in electrons.
inline constexpr double kCameraGain = 1.0;
inline constexpr double kCameraReadNoise = 8.0;

struct SceneStar {
  int fieldStar = -1;  // index into DemoField::stars
  double x = 0.0;      // pixel position (0-based, pixel centres at whole numbers)
  double y = 0.0;
  double flux = 0.0;   // total ADU
  double vmag = 0.0;   // V at the frame's time
};

// Observation epoch of a frame as the reducer derives it from the header
// texts (calendar year + day of year / 365).
double FrameEpoch(const PlannedFrame& frame);

// Position on the sky (J2000 equinox, at the frame's epoch) and in pixels of
// a field star for a frame.
void StarAtEpoch(const FieldStar& star, double epoch, double& ra, double& dec);
void StarPixel(const DemoField& field, const FieldStar& star, double epoch,
               const FrameConditions& conditions, double& x, double& y);

// The stars that fall on (or just off the edge of) the frame.
std::vector<SceneStar> FrameStars(const DemoField& field, const PlannedFrame& frame,
                                  const FrameConditions& conditions);

}  // namespace demo
