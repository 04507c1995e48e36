#include "viewer/core/viewer_image.h"

#include <algorithm>
#include <fstream>

#include "viewer/core/display_mapping.h"
#include "common/fits_reader.h"
#include "viewer/core/parallel_slices.h"

namespace vantreel {

namespace {

// Below this many pixels per thread a conversion runs on the calling thread.
constexpr std::size_t kMinConvertPixelsPerThread = 1 << 16;

}  // namespace

int NextFileIndex(int index, int count) {
  if (count <= 0) return 0;
  const int next = index + 1;
  return next >= count ? 0 : next;
}

int PreviousFileIndex(int index, int count) {
  if (count <= 0) return 0;
  return index <= 0 ? count - 1 : index - 1;
}

bool NeedsNewRawBuffer(bool loaded, int previousWidth, int previousHeight,
                       long long previousRawBytes, int width, int height, long long rawBytes) {
  if (!loaded) return true;
  return width != previousWidth || height != previousHeight || rawBytes != previousRawBytes;
}

LoadResult LoadFitsIntoImage(const std::string& path, const LoadOptions& options,
                             ViewerImage& image) {
  LoadResult result;
  std::ifstream stream(path, std::ios::binary);
  if (!stream.is_open()) {
    result.status = LoadStatus::CannotOpen;
    return result;
  }

  fits::FitsHeader header;
  const fits::FitsStatus status = fits::ReadFitsHeader(stream, fits::FitsReadMode::ViewerMode, header);
  if (status == fits::FitsStatus::BadDimensions) {
    result.status = LoadStatus::BadDimensions;
    return result;
  }
  if (status != fits::FitsStatus::Ok || header.cardCount <= 0) {
    result.status = LoadStatus::HeaderUnreadable;
    return result;
  }

  const int elementSize = fits::FitsElementSize(header.bitpix);
  const long long count = static_cast<long long>(header.naxis1) * header.naxis2;
  const long long rawBytes = count * elementSize;
  const long long currentRawBytes = static_cast<long long>(image.rawBuffer.size());
  const bool allocate = NeedsNewRawBuffer(image.loaded, image.width, image.height, currentRawBytes,
                                          header.naxis1, header.naxis2, rawBytes);
  // The raw buffer is read into a spare so that a truncated file leaves the
  // current image untouched; on reuse the old buffer's storage is handed over.
  std::vector<unsigned char> raw;
  if (!allocate) raw.swap(image.rawBuffer);
  const fits::FitsPixelRead pixelRead = fits::ReadFitsPixels(stream, header.naxis1, header.naxis2,
                                                             header.bitpix, raw, allocate, options.swabBytes);
  const long long read = pixelRead.elements;
  result.elementsExpected = count;
  result.elementsRead = read;
  if (pixelRead.status == fits::FitsStatus::BadDimensions) {
    if (!allocate) image.rawBuffer.swap(raw);
    result.status = LoadStatus::BadDimensions;
    return result;
  }
  // Data absent or far shorter than claimed: refused before anything was
  // allocated (a header-only file must not cost the memory of its claim).
  if (pixelRead.status == fits::FitsStatus::MissingPixelData) {
    if (!allocate) image.rawBuffer.swap(raw);
    result.elementsRead = 0;
    result.status = LoadStatus::TruncatedPixels;
    return result;
  }
  // Unsupported pixel types read no bytes at all and show zeros. A frame
  // whose data end early (a short tail) is shown with the missing pixels 0.
  if (elementSize > 0 && read < count) {
    result.truncated = true;
    const std::size_t have = static_cast<std::size_t>(std::max(0LL, read)) * elementSize;
    if (raw.size() > have) std::fill(raw.begin() + static_cast<std::ptrdiff_t>(have), raw.end(), 0);
  }

  // An image of the same size as the one shown is converted into the
  // pixels it replaces: 64 MB of fresh memory for a 4096 x 4096 frame would
  // cost more page faults than the conversion itself. The conversion is per
  // element, so slices of it run on all hardware threads.
  std::vector<float> pixels;
  if (image.pixels.size() == static_cast<std::size_t>(count)) {
    pixels.swap(image.pixels);
    const unsigned char* source = raw.data();
    float* target = pixels.data();
    const int bitpix = header.bitpix;
    const float bscale = header.bscale;
    const float bzero = header.bzero;
    ForEachSlice(pixels.size(), kMinConvertPixelsPerThread, [=](std::size_t first, std::size_t last) {
      fits::ConvertFitsPixelsInto(source + first * elementSize, last - first, bitpix, bscale, bzero,
                                  target + first);
    });
  } else {
    pixels = fits::ConvertFitsPixels(raw.data(), static_cast<std::size_t>(count), header.bitpix,
                                     header.bscale, header.bzero);
  }
  if (options.alwaysFlipY) FlipImageY(pixels.data(), header.naxis1, header.naxis2);
  if (options.alwaysFlipX) FlipImageX(pixels.data(), header.naxis1, header.naxis2);

  if (image.loaded) {
    image.previousWidth = image.width;
    image.previousHeight = image.height;
    image.previousRawBytes = currentRawBytes;
  }
  if (allocate) ++image.rawBufferAllocations;
  image.rawBuffer.swap(raw);
  image.pixels.swap(pixels);
  image.width = header.naxis1;
  image.height = header.naxis2;
  image.bitpix = header.bitpix;
  image.bscale = header.bscale;
  image.bzero = header.bzero;
  image.cardCount = header.cardCount;
  image.path = path;
  image.deletePath = path;
  image.loaded = true;
  result.cards = std::move(header.cards);
  return result;
}

std::string LoadFailureMessage(const LoadResult& result, const std::string& path) {
  switch (result.status) {
    case LoadStatus::Ok:
      return {};
    case LoadStatus::CannotOpen:
      return "I/O Error! Unable to open file.\n" + path;
    case LoadStatus::HeaderUnreadable:
      return "I/O Error! Unable to open file.\n" + path + "\nhas no readable FITS header.";
    case LoadStatus::BadDimensions:
      return "I/O Error! Unable to open file.\n" + path + "\nhas impossible image dimensions.";
    case LoadStatus::TruncatedPixels:
      return path + ": truncated: " + std::to_string(result.elementsRead) + " of " +
             std::to_string(result.elementsExpected) + " pixels present.";
  }
  return {};
}

std::string FormatImageSize(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string FormatFilePosition(int index, int count) {
  return std::to_string(index + 1) + "/" + std::to_string(count);
}

}  // namespace vantreel
