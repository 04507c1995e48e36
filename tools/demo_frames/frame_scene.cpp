#include "tools/demo_frames/frame_scene.h"

#include <cmath>
#include <random>

#include "common/astro_time.h"

namespace demo {

FrameConditions ConditionsForFrame(uint64_t seed, int index) {
  std::mt19937_64 random(seed * 1000003ULL + static_cast<uint64_t>(index));
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  FrameConditions c;
  // An undersampled camera: the star images are set by the optics and the
  // pixels more than by the seeing, so their width varies little. (It also
  // keeps the reducer's automatic aperture, ceil(1.8 x FWHM), at one size.)
  c.fwhm = 2.15 + 0.35 * u01(random);
  c.sky = 600.0 + 500.0 * u01(random);
  c.extinction = 0.15 * u01(random);
  c.shiftX = -5.0 + 10.0 * u01(random);
  c.shiftY = -5.0 + 10.0 * u01(random);
  return c;
}

double FrameEpoch(const PlannedFrame& frame) {
  double epoch = 0.0;
  astro::ParseObservationTime(FormatDate(frame.start), FormatTime(frame.start), false, epoch);
  return epoch;
}

void StarAtEpoch(const FieldStar& star, double epoch, double& ra, double& dec) {
  // Proper motion only: the frame is described in the J2000 equinox so that
  // positions compare directly with the J2000 positions of the result files.
  const double years = epoch - 2000.0;
  dec = star.dec + star.pmDec * years / 3600000.0;
  ra = star.ra + star.pmRa * years / 3600000.0 / 15.0;
}

void StarPixel(const DemoField& field, const FieldStar& star, double epoch,
               const FrameConditions& conditions, double& x, double& y) {
  double ra, dec, xi, eta;
  StarAtEpoch(star, epoch, ra, dec);
  StandardCoordinates(field.centreRa, field.centreDec, ra, dec, xi, eta);
  StandardToPixel(field.camera, xi, eta, x, y);
  x += conditions.shiftX;
  y += conditions.shiftY;
}

std::vector<SceneStar> FrameStars(const DemoField& field, const PlannedFrame& frame,
                                  const FrameConditions& conditions) {
  std::vector<SceneStar> scene;
  const double epoch = FrameEpoch(frame);
  const double margin = 4.0 * conditions.fwhm;
  for (int i = 0; i < static_cast<int>(field.stars.size()); ++i) {
    const FieldStar& star = field.stars[i];
    SceneStar s;
    s.fieldStar = i;
    StarPixel(field, star, epoch, conditions, s.x, s.y);
    if (s.x < -margin || s.y < -margin || s.x > field.camera.width + margin ||
        s.y > field.camera.height + margin)
      continue;
    s.vmag = StarMagnitude(field, star, frame.midJd);
    s.flux = std::pow(10.0, -0.4 * (s.vmag + conditions.extinction - kZeroPoint));
    scene.push_back(s);
  }
  return scene;
}

}  // namespace demo
