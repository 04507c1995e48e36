// Where a star of the sky lands on the demo camera's pixels.
//
// The camera model is the one the reducer solves for with its default
// settings: standard coordinates around the pointing centre (the same
// projection the reducer uses for its catalogue), a similarity transform
// (scale, rotation) onto the pixel grid, and an image mirrored in x, because
// the reducer mirrors x (x becomes width - x) before it matches stars.
// Angles are degrees, right ascension hours.
#pragma once

namespace demo {

// Position of (ra, dec) relative to the centre as two angles in degrees:
// xi along RA (positive towards larger RA) and eta along Dec. xi is the
// longitude and eta the latitude in a frame whose equator runs through the
// centre along the declination circle.
void StandardCoordinates(double centreRa, double centreDec, double ra, double dec, double& xi,
                         double& eta);

// Inverse of StandardCoordinates: the sky position at (xi, eta) degrees.
void SkyFromStandard(double centreRa, double centreDec, double xi, double eta, double& ra,
                     double& dec);

// The camera: image size, pixel scale and field rotation. The pointing
// centre falls on the image centre (width / 2, height / 2) before mirroring.
struct CameraGeometry {
  int width = 1024;
  int height = 1024;
  double pixelScale = 13.8;   // arcsec per pixel
  double rotation = 3.0;      // degrees, of the pixel grid against north at the centre
  bool mirrorX = true;        // store the image mirrored in x
};

// Pixel position (0-based, pixel centres at whole numbers) of a point with
// standard coordinates (xi, eta) degrees. With rotation phi and
// a = -xi * 3600 / scale, b = eta * 3600 / scale:
//   x' = width / 2 + a cos phi - b sin phi,  y = height / 2 + a sin phi + b cos phi
// and x = width - x' when mirrored, so that the reducer's mirrored x maps
// back onto a, b with its rotation phi.
void StandardToPixel(const CameraGeometry& camera, double xi, double eta, double& x, double& y);

// Inverse of StandardToPixel.
void PixelToStandard(const CameraGeometry& camera, double x, double y, double& xi, double& eta);

}  // namespace demo
