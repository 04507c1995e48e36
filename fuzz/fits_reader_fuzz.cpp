// The shared FITS reader in both modes: header cards, keyword lookup, the
// observation time of the header, pixels and their conversion. Memory must
// stay bounded by the input's size, whatever the header claims.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/astro_time.h"
#include "common/fits_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

// Bytes a read may hold for an input of `size` bytes: the raw pixels are at
// most twice the data present, their floats twice that again (16-bit), or
// eight times for a pixel type of one byte that reads none.
constexpr std::size_t kBytesPerInputByte = 16;
constexpr std::size_t kSlack = 1 << 20;

void ReadTime(const fits::FitsHeader& h) {
  auto date = fits::FindFitsKeyword(h.cards, h.cardCount, "DATE-OBS");
  bool dayFirst = false;
  if (!date) {
    date = fits::FindFitsKeyword(h.cards, h.cardCount, "OBS-DATE");
    dayFirst = true;
  }
  auto time = fits::FindFitsKeyword(h.cards, h.cardCount, "TIME-OBS");
  if (!time) time = fits::FindFitsKeyword(h.cards, h.cardCount, "UT");
  if (!date || !time) return;
  double epoch = 0.0;
  astro::TimeParseStatus status = astro::TimeParseStatus::Ok;
  const double jd = astro::ParseObservationTime(*date, *time, dayFirst, epoch, &status);
  if (status == astro::TimeParseStatus::Ok) {
    // A date that parses is a date between the years 0 and 9999.
    fuzzing::Require(jd > 1600000.0 && jd < 5400000.0, "JD of a parsed date out of range");
    astro::JulianDateToEpoch(jd);
  }
}

void ReadOnce(const std::string& bytes, fits::FitsReadMode mode) {
  std::istringstream in(bytes);
  fits::FitsHeader h;
  const fits::FitsStatus status = fits::ReadFitsHeader(in, mode, h);
  fuzzing::Require(h.cardCount == static_cast<int>(h.cards.size()), "cardCount differs from the cards");
  if (status == fits::FitsStatus::HeaderReadError) {
    fuzzing::Require(h.cardCount == 0, "a failed header keeps cards");
    return;
  }
  fuzzing::Require(h.cardCount % fits::kCardsPerBlock == 0, "cards not whole blocks");
  for (const char* key : {"OBJECT", "FILTER", "EXPTIME", "END", "NAXIS", ""}) {
    fits::FindFitsKeyword(h.cards, h.cardCount, key);
  }
  ReadTime(h);
  if (status != fits::FitsStatus::Ok) return;

  std::vector<unsigned char> raw;
  const fits::FitsPixelRead read = fits::ReadFitsPixels(in, h.naxis1, h.naxis2, h.bitpix, raw, true, true);
  if (read.status != fits::FitsStatus::Ok) return;
  const long long got = read.elements;
  const long long count = static_cast<long long>(h.naxis1) * h.naxis2;
  fuzzing::Require(got <= count, "more elements read than claimed");
  fuzzing::Require(raw.size() <= kBytesPerInputByte * bytes.size() + kSlack, "raw buffer out of bounds");
  fuzzing::Require(static_cast<std::size_t>(count) * sizeof(float) <= kBytesPerInputByte * bytes.size() + kSlack,
                   "image larger than the input allows");
  if (fits::FitsElementSize(h.bitpix) > 0 && got < count) return;  // truncated: callers refuse it
  const std::vector<float> pixels =
      fits::ConvertFitsPixels(raw.data(), static_cast<std::size_t>(count), h.bitpix, h.bscale, h.bzero);
  fuzzing::Require(pixels.size() == static_cast<std::size_t>(count), "converted image of the wrong size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadOnce(bytes, fits::FitsReadMode::ReducerMode);
  ReadOnce(bytes, fits::FitsReadMode::ViewerMode);
  return 0;
}
