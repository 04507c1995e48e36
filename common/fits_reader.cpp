#include "common/fits_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace fits {

namespace {

bool StartsWith(const std::string& card, std::string_view prefix) {
  return card.size() >= prefix.size() && card.compare(0, prefix.size(), prefix) == 0;
}

// The value part of a card: everything from column 11 on.
const char* ValueText(const std::string& card) {
  return card.size() > 10 ? card.c_str() + 10 : "";
}

// scanf "%f" semantics (leading blanks skipped, the longest number taken,
// the rest ignored; a value that does not convert leaves the field as it
// was), but always with a decimal point: the programs' windows switch the C
// locale to the user's, where "%f" may expect a comma.
void ScanFloat(const std::string& card, float& field) {
  const char* p = ValueText(card);
  const char* end = p + std::strlen(p);
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;  // from_chars takes no plus sign
  float value;
  const auto result = std::from_chars(p, end, value);
  if (result.ec == std::errc()) field = value;
}

// atol semantics: leading blanks skipped, optional sign, digits up to the
// first non-digit; no digits gives 0. Saturates instead of overflowing.
long long ScanInteger(const std::string& card) {
  const char* p = ValueText(card);
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < (1LL << 40)) value = value * 10 + (*p - '0');
    ++p;
  }
  return negative ? -value : value;
}

int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, -(1LL << 31), (1LL << 31) - 1));
}

bool IsBlankOrQuote(char c) { return c == ' ' || c == '\''; }

// The END card: its keyword field (columns 1-8) is exactly "END". A keyword
// such as ENDTIME or END_EXPO only begins with those letters and is an
// ordinary card.
bool IsEndCard(const std::string& card) {
  if (!StartsWith(card, "END")) return false;
  for (std::size_t i = 3; i < 8 && i < card.size(); ++i) {
    if (card[i] != ' ') return false;
  }
  return true;
}

// Bytes left between the stream's position and its end, or -1 when the
// stream cannot tell (not seekable). The position is left as it was.
long long RemainingBytes(std::istream& stream) {
  const std::istream::pos_type here = stream.tellg();
  if (here == std::istream::pos_type(-1)) return -1;
  stream.seekg(0, std::ios::end);
  const std::istream::pos_type end = stream.tellg();
  stream.seekg(here);
  if (end == std::istream::pos_type(-1) || !stream) {
    stream.clear();
    stream.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}

}  // namespace

const char* FitsStatusMessage(FitsStatus status) {
  switch (status) {
    case FitsStatus::Ok:
      return "OK";
    case FitsStatus::HeaderReadError:
      return "FITS header could not be read in full (file truncated or no END card)";
    case FitsStatus::BadDimensions:
      return "FITS image dimensions NAXIS1/NAXIS2 are negative or too large";
    case FitsStatus::MissingPixelData:
      return "FITS pixel data absent or far shorter than the header claims";
  }
  return "Unknown FITS status";
}

int FitsStatusCode(FitsStatus status) {
  switch (status) {
    case FitsStatus::Ok:
      return 0;
    case FitsStatus::HeaderReadError:
      return -202;
    case FitsStatus::BadDimensions:
      return -210;
    case FitsStatus::MissingPixelData:
      return -211;
  }
  return -1;
}

FitsStatus ReadFitsHeader(std::istream& stream, FitsReadMode mode, FitsHeader& header) {
  header = FitsHeader{};
  const bool viewer = mode == FitsReadMode::ViewerMode;

  // Wider than the header's fields so that absurd values are seen as such
  // before they are squeezed into 32 bits.
  long long naxis1 = 0;
  long long naxis2 = 0;
  long long naxis = -1;  // a NAXIS card not seen counts as non-zero
  int headersWanted = 1;
  int headersDone = 0;
  int blocksRead = 0;
  int primaryBlocks = 0;

  char raw[kCardLength];
  while (headersDone < headersWanted) {
    // No reserve() per block here: reserving exactly one more block would
    // copy every card read so far each time, quadratic in the header size
    // (a file without END is read to its end). The vector grows geometrically.
    for (int i = 0; i < kCardsPerBlock; ++i) {
      if (!stream.read(raw, kCardLength)) {
        header.cards.clear();
        header.cards.shrink_to_fit();
        header.cardCount = 0;
        return FitsStatus::HeaderReadError;
      }
      header.cards.emplace_back(raw, kCardLength);
      const std::string& card = header.cards.back();
      bool isEnd = false;
      if (!viewer) {
        // First match wins.
        if (StartsWith(card, "BSCALE")) ScanFloat(card, header.bscale);
        else if (StartsWith(card, "BZERO")) ScanFloat(card, header.bzero);
        else if (StartsWith(card, "BITPIX")) header.bitpix = ClampToInt(ScanInteger(card));
        else if (StartsWith(card, "NAXIS1")) naxis1 = ScanInteger(card);
        else if (StartsWith(card, "NAXIS2")) naxis2 = ScanInteger(card);
        else if (IsEndCard(card)) isEnd = true;
      } else {
        // Every test on every card; NAXIS also catches NAXIS1/NAXIS2, so the
        // last NAXIS-prefixed card decides whether the primary holds data.
        if (StartsWith(card, "BSCALE")) ScanFloat(card, header.bscale);
        if (StartsWith(card, "BZERO")) ScanFloat(card, header.bzero);
        if (StartsWith(card, "BITPIX")) header.bitpix = ClampToInt(ScanInteger(card));
        if (StartsWith(card, "NAXIS1")) naxis1 = ScanInteger(card);
        if (StartsWith(card, "NAXIS2")) naxis2 = ScanInteger(card);
        if (StartsWith(card, "NAXIS")) naxis = ScanInteger(card);
        if (IsEndCard(card)) isEnd = true;
      }
      if (isEnd) {
        ++headersDone;
        if (viewer && headersDone == 1) {
          primaryBlocks = blocksRead + 1;
          // A data-less primary header: the image is in the next header.
          if (naxis == 0) headersWanted = 2;
        }
      }
    }
    ++blocksRead;
  }
  header.cardCount = static_cast<int>(header.cards.size());

  if (viewer && naxis2 == 0) naxis2 = 1;
  header.naxis1 = ClampToInt(naxis1);
  header.naxis2 = ClampToInt(naxis2);
  header.primaryBlocks = viewer ? primaryBlocks : 0;
  if (naxis1 < 0 || naxis2 < 0 || naxis1 > kMaxPixels || naxis2 > kMaxPixels ||
      naxis1 * naxis2 > kMaxPixels) {
    return FitsStatus::BadDimensions;
  }
  return FitsStatus::Ok;
}

int FitsElementSize(int bitpix) {
  switch (bitpix) {
    case 16:
    case -16:
      return 2;
    case 32:
    case -32:
      return 4;
    default:
      return 0;
  }
}

FitsPixelRead ReadFitsPixels(std::istream& stream, int naxis1, int naxis2, int bitpix,
                             std::vector<unsigned char>& buffer, bool allocate, bool swap) {
  if (naxis1 < 0 || naxis2 < 0) return {FitsStatus::BadDimensions, 0};
  const long long count = static_cast<long long>(naxis1) * naxis2;
  if (count > kMaxPixels) return {FitsStatus::BadDimensions, 0};
  const int size = FitsElementSize(bitpix);
  const std::size_t bytes = static_cast<std::size_t>(count) * size;

  // A data section that is absent or holds less than half of what the header
  // claims is refused before any buffer is allocated: a tiny file must not
  // cost the memory of the image it pretends to hold. A shorter shortfall
  // (a cut-off tail) is read as before and reported by the element count.
  // Unsupported types read nothing, but their image (of zeros) is as large
  // as the header says, so their claim is checked too, at the FITS size of
  // their elements (1 byte for BITPIX 8, 8 for -64).
  const long long bitsPerElement = std::llabs(static_cast<long long>(bitpix));
  const unsigned long long claimed =
      size > 0 ? bytes
               : static_cast<unsigned long long>(count) *
                     static_cast<unsigned long long>(std::clamp(bitsPerElement / 8, 1LL, 8LL));
  const long long remaining = RemainingBytes(stream);
  if (remaining >= 0 && static_cast<unsigned long long>(remaining) < claimed / 2 + (claimed % 2)) {
    return {FitsStatus::MissingPixelData, 0};
  }

  // Unsupported pixel types need no bytes, so none are missing.
  if (size == 0) {
    if (allocate) buffer.clear();
    return {FitsStatus::Ok, count};
  }

  // Read in slices and swap each while it is still in cache.
  constexpr std::size_t kSlice = 1 << 18;  // a multiple of every element size
  std::size_t got = 0;
  if (allocate) {
    // A fresh buffer is filled by appending swapped slices, so its memory is
    // written once instead of being zeroed first and overwritten after.
    std::vector<unsigned char> fresh;
    fresh.reserve(bytes);
    std::vector<unsigned char> slice(std::min(kSlice, bytes));
    while (got < bytes) {
      const std::size_t want = std::min(kSlice, bytes - got);
      stream.read(reinterpret_cast<char*>(slice.data()), static_cast<std::streamsize>(want));
      const std::size_t n = static_cast<std::size_t>(stream.gcount());
      if (swap) {
        if (size == 2) SwapBytes16(slice.data(), n / 2);
        else SwapBytes32(slice.data(), n / 4);
      }
      fresh.insert(fresh.end(), slice.begin(), slice.begin() + n);
      got += n;
      if (n < want) break;
    }
    fresh.resize(bytes);  // a short file: zeros for what is missing
    const std::size_t elements = got / size;
    std::fill(fresh.begin() + elements * size, fresh.begin() + got, 0);  // no partial element
    buffer.swap(fresh);
    return {FitsStatus::Ok, static_cast<long long>(elements)};
  }

  if (buffer.size() < bytes) buffer.resize(bytes);
  while (got < bytes) {
    const std::size_t want = std::min(kSlice, bytes - got);
    unsigned char* slice = buffer.data() + got;
    stream.read(reinterpret_cast<char*>(slice), static_cast<std::streamsize>(want));
    const std::size_t n = static_cast<std::size_t>(stream.gcount());
    if (swap) {
      if (size == 2) SwapBytes16(slice, n / 2);
      else SwapBytes32(slice, n / 4);
    }
    got += n;
    if (n < want) break;
  }
  const std::size_t elements = got / size;
  // A short file leaves zeros, not a previous image or a partial element.
  std::fill(buffer.begin() + elements * size, buffer.begin() + bytes, 0);
  return {FitsStatus::Ok, static_cast<long long>(elements)};
}

namespace {

// Element i of a raw buffer seen as a float through `Convert`. Building the
// result vector from a range of these writes each float once, without the
// zero fill that a sized vector would do first.
template <typename Convert>
struct ConvertingIterator {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = float;
  using difference_type = std::ptrdiff_t;
  using pointer = const float*;
  using reference = float;

  const unsigned char* raw;
  std::ptrdiff_t index;
  Convert convert;

  float operator*() const { return convert(raw, index); }
  float operator[](std::ptrdiff_t n) const { return convert(raw, index + n); }
  ConvertingIterator& operator++() { ++index; return *this; }
  ConvertingIterator operator++(int) { ConvertingIterator old = *this; ++index; return old; }
  ConvertingIterator& operator--() { --index; return *this; }
  ConvertingIterator operator--(int) { ConvertingIterator old = *this; --index; return old; }
  ConvertingIterator& operator+=(std::ptrdiff_t n) { index += n; return *this; }
  ConvertingIterator& operator-=(std::ptrdiff_t n) { index -= n; return *this; }
  ConvertingIterator operator+(std::ptrdiff_t n) const { return {raw, index + n, convert}; }
  ConvertingIterator operator-(std::ptrdiff_t n) const { return {raw, index - n, convert}; }
  std::ptrdiff_t operator-(const ConvertingIterator& other) const { return index - other.index; }
  bool operator==(const ConvertingIterator& other) const { return index == other.index; }
  bool operator!=(const ConvertingIterator& other) const { return index != other.index; }
  bool operator<(const ConvertingIterator& other) const { return index < other.index; }
};

template <typename Convert>
std::vector<float> ConvertAll(const unsigned char* raw, std::size_t count, Convert convert) {
  using It = ConvertingIterator<Convert>;
  std::vector<float> out;
  out.reserve(count);
  out.insert(out.end(), It{raw, 0, convert}, It{raw, static_cast<std::ptrdiff_t>(count), convert});
  return out;
}

template <typename Stored>
Stored Element(const unsigned char* raw, std::ptrdiff_t i) {
  Stored value;
  std::memcpy(&value, raw + i * sizeof(Stored), sizeof(Stored));
  return value;
}

// Calls emit(convert) with the element conversion of `bitpix` (nullptr for
// an unsupported one, whose pixels are zero), so that the vector and the
// in-place conversion share one definition of every formula.
template <typename Stored, typename Emit>
auto WithScaledElement(float bscale, float bzero, Emit emit) {
  // 16-bit data with BSCALE 1 and a whole BZERO (the usual camera frame): the
  // sum is an integer below 2^24, exact in a float, so integer arithmetic
  // gives the same floats as the general formula, only faster.
  if (sizeof(Stored) == 2 && bscale == 1.0f && bzero == std::trunc(bzero) &&
      std::fabs(bzero) <= float(1 << 23)) {
    const std::int32_t shift = static_cast<std::int32_t>(bzero);
    return emit([shift](const unsigned char* r, std::ptrdiff_t i) {
      return static_cast<float>(static_cast<std::int32_t>(Element<Stored>(r, i)) + shift);
    });
  }
  const double scale = bscale;
  const double zero = bzero;
  return emit([scale, zero](const unsigned char* r, std::ptrdiff_t i) {
    return static_cast<float>(zero + scale * static_cast<double>(Element<Stored>(r, i)));
  });
}

template <typename Stored>
std::vector<float> ScaleElements(const unsigned char* raw, std::size_t count, float bscale, float bzero) {
  return WithScaledElement<Stored>(bscale, bzero, [&](auto convert) {
    return ConvertAll(raw, count, convert);
  });
}

template <typename Stored>
void ScaleElementsInto(const unsigned char* raw, std::size_t count, float bscale, float bzero,
                       float* out) {
  WithScaledElement<Stored>(bscale, bzero, [&](auto convert) {
    for (std::size_t i = 0; i < count; ++i) out[i] = convert(raw, static_cast<std::ptrdiff_t>(i));
    return 0;
  });
}

}  // namespace

std::vector<float> ConvertFitsPixels(const unsigned char* raw, std::size_t count, int bitpix,
                                     float bscale, float bzero) {
  if (count == 0) return {};
  if (raw == nullptr) return std::vector<float>(count, 0.0f);
  switch (bitpix) {
    case 16:
      return ScaleElements<std::int16_t>(raw, count, bscale, bzero);
    case -16:
      return ScaleElements<std::uint16_t>(raw, count, bscale, bzero);
    case 32:
      return ScaleElements<std::int32_t>(raw, count, bscale, bzero);
    case -32:
      // Float pixels are taken as stored: BSCALE/BZERO do not apply to them
      // here. Each is copied bytewise (no float pointer into the byte buffer,
      // whatever its alignment); the compiler turns this into a plain copy.
      return ConvertAll(raw, count, [](const unsigned char* r, std::ptrdiff_t i) { return Element<float>(r, i); });
    default:
      return std::vector<float>(count, 0.0f);
  }
}

void ConvertFitsPixelsInto(const unsigned char* raw, std::size_t count, int bitpix, float bscale,
                           float bzero, float* out) {
  if (count == 0) return;
  if (raw == nullptr) {
    std::fill(out, out + count, 0.0f);
    return;
  }
  switch (bitpix) {
    case 16:
      return ScaleElementsInto<std::int16_t>(raw, count, bscale, bzero, out);
    case -16:
      return ScaleElementsInto<std::uint16_t>(raw, count, bscale, bzero, out);
    case 32:
      return ScaleElementsInto<std::int32_t>(raw, count, bscale, bzero, out);
    case -32:
      // Float pixels are taken as stored, as above.
      std::memcpy(out, raw, count * sizeof(float));
      return;
    default:
      std::fill(out, out + count, 0.0f);
      return;
  }
}

std::optional<std::string> FindFitsKeyword(const std::vector<std::string>& cards, int cardCount,
                                           std::string_view name) {
  const std::size_t limit = std::min<std::size_t>(std::max(cardCount, 0), cards.size());
  for (std::size_t k = 0; k < limit; ++k) {
    const std::string& card = cards[k];
    if (StartsWith(card, name)) {
      // The value window is card columns 11 to 30.
      std::string window = card.size() > 10 ? card.substr(10, 20) : std::string();
      const std::size_t first = window.find_first_not_of(' ');
      if (first != std::string::npos && window[first] == '\'') {
        // Quoted string: up to the closing quote (or the end of the window),
        // a doubled quote standing for one quote.
        std::string value;
        for (std::size_t i = first + 1; i < window.size(); ++i) {
          if (window[i] == '\'') {
            if (i + 1 < window.size() && window[i + 1] == '\'') {
              value += '\'';
              ++i;
            } else {
              break;
            }
          } else {
            value += window[i];
          }
        }
        const std::size_t lead = value.find_first_not_of(' ');
        if (lead == std::string::npos) return std::string();
        const std::size_t last = value.find_last_not_of(' ');
        return value.substr(lead, last - lead + 1);
      }
      // Other values end where a comment starts: a "/" at the start of the
      // value or after a blank (an unquoted 12/05/04 keeps its slashes).
      for (std::size_t i = 0; i < window.size(); ++i) {
        if (window[i] == '/' && (i == 0 || window[i - 1] == ' ')) {
          window.resize(i);
          break;
        }
      }
      TrimFitsValue(window);
      return window;
    }
    if (IsEndCard(card)) return std::nullopt;
  }
  return std::nullopt;
}

std::string& TrimFitsValue(std::string& text) {
  if (text.empty()) return text;
  std::size_t i = text.size() - 1;
  std::size_t j = 0;
  while (IsBlankOrQuote(text[j]) && j < i) ++j;
  while (IsBlankOrQuote(text[i]) && i > j) --i;
  if (i == j && IsBlankOrQuote(text[i])) {
    text.clear();
  } else {
    text = text.substr(j, i - j + 1);
  }
  return text;
}

namespace {

std::uint16_t ByteSwapped(std::uint16_t v) { return __builtin_bswap16(v); }
std::uint32_t ByteSwapped(std::uint32_t v) { return __builtin_bswap32(v); }

// Reverses the bytes of `count` elements of type Word in place; memcpy keeps
// the buffer's alignment and type out of it (the loop still vectorises).
template <typename Word>
void SwapEachWord(void* data, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < count; ++i) {
    Word v;
    std::memcpy(&v, bytes + sizeof(Word) * i, sizeof(Word));
    v = ByteSwapped(v);
    std::memcpy(bytes + sizeof(Word) * i, &v, sizeof(Word));
  }
}

}  // namespace

void SwapBytes16(void* data, std::size_t count) { SwapEachWord<std::uint16_t>(data, count); }

void SwapBytes32(void* data, std::size_t count) { SwapEachWord<std::uint32_t>(data, count); }

}  // namespace fits
