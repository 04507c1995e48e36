// The one image the viewer holds, the list of files the user opened, and
// loading a FITS file into that image.
#pragma once

#include <string>
#include <vector>

namespace vantreel {

struct ViewerImage {
  std::vector<float> pixels;  // width * height values, row 0 first
  int width = 0;              // NAXIS1
  int height = 0;             // NAXIS2 (1 when the file has none)
  int bitpix = 0;             // BITPIX of the file; Save As replaces it; 0 until loaded
  float bscale = 1.0f;
  float bzero = 0.0f;
  int cardCount = 0;          // header cards held (rows of the header grid)
  std::string path;           // the file that Save writes
  std::string deletePath;     // the file that Delete removes
  std::vector<unsigned char> rawBuffer;  // raw pixel bytes of the last file read
  int previousWidth = 0;      // size of the image current when the last load began
  int previousHeight = 0;
  long long previousRawBytes = 0;  // raw byte size of that image
  long long rawBufferAllocations = 0;  // loads that asked the reader for a new buffer
  bool loaded = false;
};

struct FileList {
  std::vector<std::string> paths;
  int count = 0;
  int index = 0;
};

// Index after "Next file" / "Previous file", wrapping around at the ends.
int NextFileIndex(int index, int count);
int PreviousFileIndex(int index, int count);

// Whether a load must ask the reader for a new raw buffer: always for the
// first image, and whenever the size or the raw byte size changed.
bool NeedsNewRawBuffer(bool loaded, int previousWidth, int previousHeight,
                       long long previousRawBytes, int width, int height, long long rawBytes);

enum class LoadStatus {
  Ok,
  CannotOpen,        // the file could not be opened for reading
  HeaderUnreadable,  // no complete FITS header (short file, no END, not FITS)
  BadDimensions,     // NAXIS1/NAXIS2 negative or too large
  TruncatedPixels,   // pixel data absent or under half the claim: refused (a short tail loads, see `truncated`)
};

struct LoadResult {
  LoadStatus status = LoadStatus::Ok;
  std::vector<std::string> cards;  // the header cards read (80 characters each)
  long long elementsExpected = 0;
  long long elementsRead = 0;
  bool truncated = false;  // the pixel data end early: the missing pixels are 0
};

// Options of a load that come from the viewer's flags.
struct LoadOptions {
  bool swabBytes = true;    // swap pixel bytes (big-endian files)
  bool alwaysFlipX = false;
  bool alwaysFlipY = false;
};

// Reads the FITS file `path` (header in the reader's ViewerMode) into `image`.
// On success: pixels, size, bitpix, bscale, bzero, cardCount, path,
// deletePath are set, the previous size is remembered, the raw buffer is
// reused when NeedsNewRawBuffer says so, the flips are applied (Y first,
// then X), `loaded` becomes true, and the cards are returned for the header
// window. A file whose pixel data end early is loaded too, with the missing
// pixels 0, `truncated` set and the counts in elementsRead/elementsExpected;
// one whose data are absent or under half of what the header claims is
// refused with TruncatedPixels before its pixel buffer is allocated.
// On any failure the image is left exactly as it was.
LoadResult LoadFitsIntoImage(const std::string& path, const LoadOptions& options,
                             ViewerImage& image);

// The message a window shows for a failed load; names the file.
std::string LoadFailureMessage(const LoadResult& result, const std::string& path);

// "2048x2048"
std::string FormatImageSize(int width, int height);
// "3/17" for index 2 of 17
std::string FormatFilePosition(int index, int count);

}  // namespace vantreel
