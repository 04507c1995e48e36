// Reading a FITS image into floats and calibrating it with a dark frame and a
// flat field.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "common/fits_reader.h"

namespace kestrune {

enum class ImageReadStatus {
  Ok,
  CannotOpen,  // the file does not open
  Truncated,   // the pixel section is shorter than NAXIS1 x NAXIS2 elements
  MissingData, // the pixel section is absent or under half its claimed size (nothing allocated)
  UnsupportedBitpix,  // BITPIX other than 16, -16, 32, -32: nothing to reduce
};

// The log line for a failed pixel read of `path`; `what` names the file's
// role ("file", "dark frame", "flat field"). Empty for Ok.
std::string PixelReadErrorLine(ImageReadStatus status, const std::string& what, const std::string& path,
                               int bitpix);

struct FloatImage {
  fits::FitsHeader header;   // cards and dimensions as read
  fits::FitsStatus headerStatus = fits::FitsStatus::Ok;  // ReadFitsHeader's status
  std::vector<float> pixels; // NAXIS1 x NAXIS2 floats, row by row
};

// Reads the header (reducer mode) from `in`, standing at the start of the
// file. A header that cannot be read leaves no cards and zero dimensions, so
// every keyword lookup fails; returns ReadFitsHeader's status.
fits::FitsStatus ReadImageHeader(std::istream& in, FloatImage& image);

// Reads the pixels following the header: byte-swapped and converted with the
// header's BITPIX, BSCALE, BZERO. An unsupported BITPIX (8, -64, ...) gives
// UnsupportedBitpix: reducing an image of zeros would only waste the run. A
// data section absent or far shorter than claimed gives MissingData before
// any buffer is allocated; a slightly short one gives Truncated.
ImageReadStatus ReadImagePixels(std::istream& in, FloatImage& image);

// Whole file: open, header, pixels (for dark frames and flat fields).
ImageReadStatus ReadFloatImage(const std::string& path, FloatImage& image);

// image[i] -= dark[i] for i < count.
void SubtractDark(float* image, const float* dark, std::size_t count);

// Divides each pixel by flat[i] / mean(flat) (mean in double precision over
// `count` pixels). A pixel whose normalised flat value is 0 or not finite
// (a dead flat pixel, or a flat of mean 0) is left uncalibrated instead of
// becoming infinite.
void DivideByFlat(float* image, const float* flat, std::size_t count);

}  // namespace kestrune
