// A synthetic field for measuring photometric precision: the same stars on
// many frames with changing seeing and pointing, photon and read noise, a
// dark pattern and a flat-field response, rendered by the project's own
// renderer. Knows the truth, so it can match measured stars, form
// differential magnitudes against comparison stars and compute each star's
// CCD-equation limit.
#pragma once

#include <string>
#include <vector>

#include "reducer/reduction/star_list_file.h"
#include "tools/synthframe/synth_frame.h"

namespace precision {

struct FieldFrame {
  std::string raw;         // 16-bit FITS as the camera wrote it
  std::string calibrated;  // dark-subtracted, flat-divided float FITS (for other programs)
  double shiftX = 0.0, shiftY = 0.0;
  double fwhm = 2.5;
};

struct FieldStar {
  double x = 0.0, y = 0.0;  // position before the frame's shift
  double flux = 0.0;        // electrons (gain 1) before the flat response
  bool isolated = false;
};

// One measurement of a star on one frame.
struct Measurement {
  double x = 0.0, y = 0.0;  // pixel coordinates, pixel i covering [i - 0.5, i + 0.5]
  double mag = 0.0;
};

struct Scatter {
  int stars = 0;            // stars with enough frames
  double meanRatio = 0.0;   // mean over the stars of scatter / limit
  double rmsScatter = 0.0;  // quadratic mean of the stars' scatter, mag
  double rmsLimit = 0.0;    // quadratic mean of their limits, mag
};

class PrecisionField {
 public:
  static constexpr int kSize = 768;
  static constexpr int kFrames = 40;
  static constexpr int kStars = 580;
  static constexpr double kSky = 1000.0;       // e- per pixel
  static constexpr double kReadNoise = 10.0;   // e- per pixel
  static constexpr double kMaxFlux = 300000.0; // brightest star, e-
  static constexpr double kMinFlux = 3000.0;

  // Renders every frame, the dark and the flat into a fresh temporary folder.
  PrecisionField();
  ~PrecisionField();
  PrecisionField(const PrecisionField&) = delete;
  PrecisionField& operator=(const PrecisionField&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& darkPath() const { return darkPath_; }
  const std::string& flatPath() const { return flatPath_; }
  const std::vector<FieldFrame>& frames() const { return frames_; }
  const std::vector<FieldStar>& stars() const { return stars_; }

  // Isolated constant stars within two magnitudes of the brightest (the
  // comparison stars excluded), and the four comparison stars.
  const std::vector<int>& brightTargets() const { return brightTargets_; }
  // The fainter half of the bright targets, and the fainter half of all the
  // isolated stars (comparison stars excluded).
  const std::vector<int>& brightFaintHalf() const { return brightFaintHalf_; }
  const std::vector<int>& faintTargets() const { return faintTargets_; }
  const std::vector<int>& comparisons() const { return comparisons_; }

  // Star index of each measurement of frame `frame` (-1 when no true star
  // lies within 1.5 px).
  std::vector<int> Match(int frame, const std::vector<Measurement>& measured) const;

  // Scatter of the differential magnitudes (star minus the mean of the
  // comparison stars) of `targets` over the frames, against their limits.
  // measured[frame] holds that frame's measurements.
  Scatter Evaluate(const std::vector<std::vector<Measurement>>& measured,
                   const std::vector<int>& targets) const;

  // CCD-equation limit of the differential magnitude of star `s` on frame
  // `f`: the star's own noise at its best aperture radius plus the
  // comparison ensemble's, mag.
  double LimitOnFrame(int s, int f) const;

 private:
  double BestApertureSigma(int s, int f) const;

  std::string folder_;
  std::string darkPath_, flatPath_;
  std::vector<FieldFrame> frames_;
  std::vector<FieldStar> stars_;
  std::vector<float> darkPattern_, flatPattern_;
  double flatMean_ = 1.0;
  std::vector<int> brightTargets_, brightFaintHalf_, faintTargets_, comparisons_;
};

// Star list records to measurements (the record's x carries +2, y +1).
std::vector<Measurement> FromStarList(const std::vector<kestrune::StarListRecord>& records);

// Writes a BITPIX -32 FITS image.
bool WriteFloatFits(const std::string& path, const std::vector<float>& pixels, int width, int height);

}  // namespace precision
