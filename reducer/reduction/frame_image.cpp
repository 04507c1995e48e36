/*
 * Loads FITS images as rows of floats and calibrates them with a dark frame and a flat field.
 * ReadImageHeader must run before ReadImagePixels, which relies on the stored header status and
 * dimensions; ReadFloatImage chains the two after opening the file. The calibration helpers work
 * on plain arrays of `count` pixels.
 */
#include "reducer/reduction/frame_image.h"

#include <cmath>
#include <fstream>

namespace kestrune {
fits::FitsStatus ReadImageHeader(std::istream& in, FloatImage& image) {
  image = FloatImage{};
  image.headerStatus = fits::ReadFitsHeader(in, fits::FitsReadMode::ReducerMode, image.header);
  if (image.headerStatus != fits::FitsStatus::Ok) {
    // Zero dimensions make ReadImagePixels return Ok with no pixels, so callers must check
    // headerStatus themselves.
    image.header = fits::FitsHeader{};
    image.header.naxis1 = image.header.naxis2 = 0;
  }
  return image.headerStatus;
}

ImageReadStatus ReadImagePixels(std::istream& in, FloatImage& image) {
  const fits::FitsHeader& h = image.header;
  const long long count = static_cast<long long>(h.naxis1) * h.naxis2;
  image.pixels.clear();
  // A failed header or an empty image is not a pixel error: Ok with an empty pixel vector.
  if (image.headerStatus != fits::FitsStatus::Ok || count <= 0) return ImageReadStatus::Ok;
  const int elementSize = fits::FitsElementSize(h.bitpix);
  if (elementSize == 0) return ImageReadStatus::UnsupportedBitpix;
  std::vector<unsigned char> raw;
  const fits::FitsPixelRead read = fits::ReadFitsPixels(in, h.naxis1, h.naxis2, h.bitpix, raw, true, true);
  if (read.status == fits::FitsStatus::MissingPixelData) return ImageReadStatus::MissingData;
  // The element count must match NAXIS1 x NAXIS2 exactly before conversion reads `count` elements
  // from `raw`.
  if (read.status != fits::FitsStatus::Ok || read.elements != count) return ImageReadStatus::Truncated;
  image.pixels = fits::ConvertFitsPixels(raw.data(), static_cast<std::size_t>(count), h.bitpix,
                                         h.bscale, h.bzero);
  return ImageReadStatus::Ok;
}

std::string PixelReadErrorLine(ImageReadStatus status, const std::string& what, const std::string& path,
                               int bitpix) {
  switch (status) {
    case ImageReadStatus::Ok:
      return {};
    case ImageReadStatus::CannotOpen:
      return "I/O ERROR: Cannot open file '" + path + "'!";
    case ImageReadStatus::Truncated:
      return "I/O ERROR: Truncated pixel data in " + what + " '" + path + "'!";
    case ImageReadStatus::MissingData:
      return "I/O ERROR: Pixel data missing in " + what + " '" + path +
             "' (the file is far shorter than its header claims)!";
    case ImageReadStatus::UnsupportedBitpix:
      return "HEADER ERROR: Unsupported BITPIX " + std::to_string(bitpix) + " in " + what + " '" + path +
             "' (16, -16, 32 or -32 expected)!";
  }
  return {};
}

ImageReadStatus ReadFloatImage(const std::string& path, FloatImage& image) {
  image = FloatImage{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return ImageReadStatus::CannotOpen;
  ReadImageHeader(in, image);
  return ReadImagePixels(in, image);
}

void SubtractDark(float* image, const float* dark, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) image[i] -= dark[i];
}

void DivideByFlat(float* image, const float* flat, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += flat[i];
  // For a count of 0 the division loop below never runs, so the 0 is never used.
  const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // A mean of 0 makes norm infinite or NaN, which the next line skips. For flat {1, 3}: mean 2,
    // norms 0.5 and 1.5, so an image value of 10 becomes 20 and about 6.67.
    const double norm = flat[i] / mean;
    if (norm == 0.0 || !std::isfinite(norm)) continue;
    image[i] = static_cast<float>(image[i] / norm);
  }
}

}  // namespace kestrune
