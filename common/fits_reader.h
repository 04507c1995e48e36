// Reading two-dimensional FITS images: header cards, keyword lookup, pixel
// reading with byte swapping, and conversion to 32-bit floats.
//
// Shared by the reducer and the viewer. Everything here is plain C++ over
// streams and buffers; nothing keeps state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fits {

constexpr int kCardLength = 80;      // bytes per header card
constexpr int kCardsPerBlock = 36;   // cards per 2880-byte block
constexpr int kBlockSize = 2880;     // bytes per FITS block

// Outcome of ReadFitsHeader / ReadFitsPixels.
enum class FitsStatus {
  Ok,
  HeaderReadError,   // a card could not be read in full
  BadDimensions,     // NAXIS1/NAXIS2 negative or absurdly large
  MissingPixelData,  // data section absent or under half the claimed size
};

// Largest image (NAXIS1 x NAXIS2 elements) the reader accepts: 2^28 pixels,
// i.e. 1 GiB of converted floats.
constexpr long long kMaxPixels = 1LL << 28;

// Readable text for a FitsStatus.
const char* FitsStatusMessage(FitsStatus status);

// The number printed for a status (by fitsinfo): 0, -202, -210, -211.
int FitsStatusCode(FitsStatus status);

enum class FitsReadMode {
  ReducerMode,  // stop at the first END
  ViewerMode,   // follow a data-less primary header into the first extension
};

struct FitsHeader {
  std::vector<std::string> cards;  // every card read, 80 characters each
  int cardCount = 0;               // == cards.size(), a multiple of 36
  int bitpix = 16;
  int naxis1 = 0;
  int naxis2 = 0;
  float bscale = 1.0f;
  float bzero = 0.0f;
  int primaryBlocks = 0;           // ViewerMode: blocks of the primary header; else 0
};

// Reads the header from `stream` (binary, at the start of the file) into
// `header` (defaults first). Returns Ok on success (in ViewerMode
// header.primaryBlocks then holds the number of primary-header blocks);
// HeaderReadError when a card cannot be read in full (cards cleared,
// cardCount 0); BadDimensions when NAXIS1/NAXIS2 are negative or their
// product exceeds kMaxPixels. After success the stream stands at the pixel
// data.
FitsStatus ReadFitsHeader(std::istream& stream, FitsReadMode mode, FitsHeader& header);

// Bytes per pixel element for a BITPIX value: 2 for 16 and -16, 4 for 32 and
// -32, 0 for everything else (unsupported: no pixel bytes are read).
int FitsElementSize(int bitpix);

// Reads naxis1 x naxis2 elements of the element size of `bitpix` from the
// stream's current position into `buffer`. With `allocate` the buffer is
// resized to exactly that many bytes; otherwise it must already hold at least
// that many (it is enlarged if it does not). Elements the stream cannot
// deliver are left zero. With `swap` each element's bytes are reversed
// (big-endian FITS to host order).
// Returns Ok with the number of whole elements actually read (==
// naxis1*naxis2 for a complete file), or BadDimensions for impossible
// dimensions. When the stream can tell its size and less than half of the
// claimed bytes follow, nothing is allocated or read and MissingPixelData is
// returned (a header-only file claiming a huge image costs no memory). For
// an unsupported bitpix nothing is due, nothing is read, and naxis1*naxis2
// elements are reported (the image is simply all zeros, not truncated).
struct FitsPixelRead {
  FitsStatus status = FitsStatus::Ok;
  long long elements = 0;  // whole elements read; 0 unless status is Ok
};
FitsPixelRead ReadFitsPixels(std::istream& stream, int naxis1, int naxis2, int bitpix,
                             std::vector<unsigned char>& buffer, bool allocate, bool swap);

// Converts `count` raw host-order elements to floats:
// 16 -> bzero + bscale*int16, -16 -> bzero + bscale*uint16,
// 32 -> bzero + bscale*int32, -32 -> float copied unchanged, other -> 0.0.
// `raw` must hold count * FitsElementSize(bitpix) bytes.
std::vector<float> ConvertFitsPixels(const unsigned char* raw, std::size_t count, int bitpix,
                                     float bscale, float bzero);

// The same conversion written to `out` (count floats), for a caller that
// reuses its buffer or converts a large image in slices: element i of `raw`
// gives out[i], bit for bit the value ConvertFitsPixels gives.
void ConvertFitsPixelsInto(const unsigned char* raw, std::size_t count, int bitpix, float bscale,
                           float bzero, float* out);

// Looks up the first card (among the first cardCount) whose keyword starts
// with `name` (prefix test), stopping at the END card (keyword exactly END:
// ENDTIME does not end the header). Returns the value: for a quoted
// value the text between the quotes (doubled quote = one quote) with trailing
// blanks removed, otherwise the text before a comment "/", trimmed; taken
// from card columns 11-30. std::nullopt when not found.
// Details: leading blanks of a quoted value are dropped too, and a quoted
// value longer than the window is cut at column 30. In an unquoted value only
// a "/" that begins the value or follows a blank starts the comment, so an
// unquoted 12/05/04 keeps its slashes. Other values keep TrimFitsValue's rule.
std::optional<std::string> FindFitsKeyword(const std::vector<std::string>& cards, int cardCount,
                                           std::string_view name);

// Strips any mix of blanks and single quotes from both ends, in place.
std::string& TrimFitsValue(std::string& text);

// In-place byte swaps of `count` 2-byte / 4-byte elements.
void SwapBytes16(void* data, std::size_t count);
void SwapBytes32(void* data, std::size_t count);

}  // namespace fits
