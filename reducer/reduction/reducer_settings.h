// The reducer's shared records: the settings of a run (filled with their
// defaults at start, changed only through the window's controls), the
// calibration-frame entries, the per-frame information handed from the frame
// reduction to the photometric output, and the APC registry entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrune {

// Frame reduction parameters.
struct PhotometrySettings {
  float fixedAperture = 3.0f;        // aperture radius (px) when autoAperture is off
  float apertureFactor = 3.0f;       // factor of the automatic aperture
  int32_t psfFitRadius = 6;          // half-length (px) of the profile cuts; border kept free
  float detectionThreshold = 5.0f;   // detection threshold in units of the noise level
  float innerSkyRadius = 6.0f;       // inner radius of the sky annulus (px)
  float outerSkyRadius = 10.0f;      // outer radius of the sky annulus (px)
  float minFwhm = 1.2f;              // smallest accepted mean FWHM (px, exclusive)
  float maxFwhm = 4.0f;              // largest accepted mean FWHM (px, exclusive)
  float expectedFwhm = 2.0f;         // FWHM each profile fit starts from (px)
  float saturationLevel = 56000.0f;  // candidates above this value are skipped
  float gain = 1.0f;                 // camera gain, e-/ADU (errors of the exact aperture mode)
  float readNoise = 0.0f;            // read noise, e- per pixel (errors of the exact aperture mode)
};

// Star matching, astrometry and output parameters.
struct IdentificationSettings {
  double pixelScale = 13.8;          // arcsec per pixel
  float rotationStep = 0.1f;         // degrees, step of the rotation search
  float rotationRange = 20.0f;       // degrees, half-range of the rotation search
  float calibrationBoxSize = 1.5f;   // astrometry calibration box size
  float crossIdRadius = 2.0f;        // cross-identification radius
  int32_t minCatalogStars = 10;      // minimum number of catalogue stars
  int32_t minCommonStars = 10;       // minimum number of common stars
  float maxError = 0.4f;             // pixels, largest accepted astrometric error
};

// Flags (0 or 1) for both halves of the reducer.
struct RunOptions {
  int32_t flipX = 1;         // mirror x for the identification (PHT keeps unmirrored x)
  int32_t flipY = 0;         // mirror y for the identification
  int32_t nameByImage = 0;   // 0: "object-filter_MJD.pht", 1: "image-name.pht"
  int32_t running = 0;       // set in the run's own copy while a reduction run is in progress
  int32_t writeXyDat = 0;    // also write an XY DAT file of star positions
  int32_t convertToHjd = 0;  // convert JD to heliocentric JD for the field centre
  int32_t autoAperture = 1;  // 1: aperture from the measured FWHM; 0: fixedAperture
  int32_t exactAperture = 0; // 1: exact circular aperture on the fitted centre, one radius per
                             // frame, CCD-equation errors (exact_photometry.h)
};

// A dark frame or flat field: its path and whether it is applied.
struct CalibrationFrame {
  std::string path;
  int32_t enabled = 0;
};

// Filled by ReduceFrame for WritePhotometry.
struct FrameInfo {
  int32_t width = 0;          // NAXIS1
  int32_t height = 0;         // NAXIS2
  double julianDate = 0.0;    // mid-exposure JD
  double epoch = 0.0;         // observation epoch in years
  int32_t objectIndex = -1;   // index of the frame's object in the APC registry, -1 if none
  std::string filter = "none";  // FILTER value, "none" when the header has none
};

// One APC file of the registry.
struct ApcRegistryEntry {
  std::string name;   // field name: first word of the APC file's first line
  std::string path;   // full path of the APC file
  double ra = 0.0;    // field centre RA, hours
  double dec = 0.0;   // field centre Dec, degrees
};

// Where the reduction steps write their log lines (one call per line, no
// line end). The window appends to its log; the command line prints.
using LogSink = std::function<void(const std::string& line)>;

}  // namespace kestrune
