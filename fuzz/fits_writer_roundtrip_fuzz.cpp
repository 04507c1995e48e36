// The viewer's FITS writer: a file the viewer loads is saved ("Save", its own
// pixel type) and saved as the other kind of pixel ("Save As"), and each
// written file is read back: it must load, and the pixels must be the same
// where the pixel type holds them exactly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "fuzz/fuzz_support.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/header_cards.h"
#include "viewer/core/viewer_image.h"

namespace {

// Whether the stored values survive the float image exactly: float pixels
// without scaling, and integers a float holds exactly (BSCALE 1, a whole
// BZERO, magnitudes below 2^24). Other scalings round by design.
bool ExactRoundTrip(const vantreel::ViewerImage& image) {
  if (image.bscale != 1.0f) return false;
  if (image.bitpix == -32) return image.bzero == 0.0f;
  if (image.bzero != std::trunc(image.bzero)) return false;
  for (float v : image.pixels) {
    if (!(std::fabs(v) < 16777216.0f) || std::fabs(v - image.bzero) >= 16777216.0f) return false;
  }
  return true;
}

// Bit for bit, except that a NaN stays a NaN of any payload: the writer
// computes (v - BZERO) / BSCALE, which quiets a signalling NaN.
bool SamePixels(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
      const std::string line =
          tellwyn::FormatC("pixel %zu: %.9g loaded, %.9g after the round trip\n", i, a[i], b[i]);
      std::fputs(line.c_str(), stderr);
      return false;
    }
  }
  return true;
}

// Writes the image's pixels as `bitpix` under `cards` and loads the file
// again: it must load, with the same size and that pixel type.
vantreel::ViewerImage WriteAndLoad(const std::string& output, const std::vector<std::string>& cards,
                                   const vantreel::ViewerImage& image, int bitpix) {
  const vantreel::WriteResult written = vantreel::WriteFitsFile(
      output, cards, image.pixels.data(), image.width, image.height, bitpix, image.bscale, image.bzero);
  fuzzing::Require(written.status == vantreel::WriteStatus::Ok, "writing failed");
  vantreel::ViewerImage again;
  const vantreel::LoadResult reread = vantreel::LoadFitsIntoImage(output, vantreel::LoadOptions{}, again);
  if (reread.status != vantreel::LoadStatus::Ok) {
    std::fprintf(stderr, "%s\n", vantreel::LoadFailureMessage(reread, output).c_str());
    fuzzing::Require(false, "the written file does not load");
  }
  fuzzing::Require(again.width == image.width && again.height == image.height && again.bitpix == bitpix,
                   "the written file has another size or pixel type");
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::WriteScratchFile("input.fits", data, size);
  vantreel::ViewerImage image;
  const vantreel::LoadResult loaded = vantreel::LoadFitsIntoImage(input, vantreel::LoadOptions{}, image);
  if (loaded.status != vantreel::LoadStatus::Ok) return 0;
  fuzzing::Require(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height,
                   "loaded image of the wrong size");
  if (!vantreel::IsWritableBitpix(image.bitpix)) return 0;

  // A header whose BITPIX card is the second card: the layout "Save" writes
  // from. Whatever else the header holds (an image extension after a
  // data-less primary header, stray XTENSION or SIMPLE cards, an axis given
  // twice or garbled, cards after END), the written file must be a primary
  // image that loads again with the same size, type and pixels.
  std::vector<std::string> rows = loaded.cards;
  int cardCount = image.cardCount;
  if (rows.size() < 2 || rows[1].compare(0, 6, "BITPIX") != 0) return 0;
  const std::vector<std::string> cards = vantreel::CardsForSave(rows, cardCount, image.bitpix, false);

  const std::string output = fuzzing::ScratchFolder() + "/output.fits";
  const vantreel::ViewerImage again = WriteAndLoad(output, cards, image, image.bitpix);
  if (ExactRoundTrip(image)) {
    fuzzing::Require(SamePixels(image.pixels, again.pixels), "pixels changed in the round trip");
  }

  // "Save As" the other kind of pixel: integers as floats, which hold them
  // as they are, and floats as 16-bit integers (clipped and truncated, so
  // only the size and type are compared).
  const int otherBitpix = image.bitpix == -32 ? 16 : -32;
  rows = loaded.cards;
  cardCount = image.cardCount;
  const std::vector<std::string> saveAsCards = vantreel::PrepareRowsForSaveAs(rows, cardCount, otherBitpix, false);
  const vantreel::ViewerImage converted = WriteAndLoad(output, saveAsCards, image, otherBitpix);
  if (otherBitpix == -32) {
    fuzzing::Require(SamePixels(image.pixels, converted.pixels), "pixels changed when saved as floats");
  }
  return 0;
}
