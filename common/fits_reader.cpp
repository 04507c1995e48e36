#include "fits_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fits {

namespace {

bool StartsWith(const std::string& card, std::string_view prefix) {
  return card.size() >= prefix.size() && card.compare(0, prefix.size(), prefix) == 0;
}

// The value part of a card: everything from column 11 on.
const char* ValueText(const std::string& card) {
  return card.size() > 10 ? card.c_str() + 10 : "";
}

// scanf "%f" semantics: on a value that does not convert the field keeps its
// previous value.
void ScanFloat(const std::string& card, float& field) {
  float value;
  if (std::sscanf(ValueText(card), "%f", &value) == 1) field = value;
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

}  // namespace

const char* FitsStatusMessage(int status) {
  switch (status) {
    case kStatusOk:
      return "OK";
    case kStatusHeaderReadError:
      return "FITS header could not be read in full (file truncated or no END card)";
    case kStatusBadDimensions:
      return "FITS image dimensions NAXIS1/NAXIS2 are negative or too large";
    default:
      return status > 0 ? "OK (blocks of the primary header)" : "Unknown FITS status";
  }
}

int ReadFitsHeader(std::istream& stream, FitsReadMode mode, FitsHeader& header) {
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
    header.cards.reserve(header.cards.size() + kCardsPerBlock);
    for (int i = 0; i < kCardsPerBlock; ++i) {
      if (!stream.read(raw, kCardLength)) {
        header.cards.clear();
        header.cards.shrink_to_fit();
        header.cardCount = 0;
        return kStatusHeaderReadError;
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
        else if (StartsWith(card, "END")) isEnd = true;
      } else {
        // Every test on every card; NAXIS also catches NAXIS1/NAXIS2, so the
        // last NAXIS-prefixed card decides whether the primary holds data.
        if (StartsWith(card, "BSCALE")) ScanFloat(card, header.bscale);
        if (StartsWith(card, "BZERO")) ScanFloat(card, header.bzero);
        if (StartsWith(card, "BITPIX")) header.bitpix = ClampToInt(ScanInteger(card));
        if (StartsWith(card, "NAXIS1")) naxis1 = ScanInteger(card);
        if (StartsWith(card, "NAXIS2")) naxis2 = ScanInteger(card);
        if (StartsWith(card, "NAXIS")) naxis = ScanInteger(card);
        if (StartsWith(card, "END")) isEnd = true;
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
  if (naxis1 < 0 || naxis2 < 0 || naxis1 > kMaxPixels || naxis2 > kMaxPixels ||
      naxis1 * naxis2 > kMaxPixels) {
    return kStatusBadDimensions;
  }
  return viewer ? primaryBlocks : kStatusOk;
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

long long ReadFitsPixels(std::istream& stream, int naxis1, int naxis2, int bitpix,
                         std::vector<unsigned char>& buffer, bool allocate, bool swap) {
  if (naxis1 < 0 || naxis2 < 0) return kStatusBadDimensions;
  const long long count = static_cast<long long>(naxis1) * naxis2;
  if (count > kMaxPixels) return kStatusBadDimensions;
  const int size = FitsElementSize(bitpix);
  const std::size_t bytes = static_cast<std::size_t>(count) * size;

  if (allocate) {
    buffer.assign(bytes, 0);
  } else if (buffer.size() < bytes) {
    buffer.resize(bytes);
  }
  // Unsupported pixel types need no bytes, so none are missing.
  if (size == 0) return count;

  stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(bytes));
  const std::size_t got = static_cast<std::size_t>(stream.gcount());
  const std::size_t elements = got / size;
  // A short file leaves zeros, not a previous image or a partial element.
  std::fill(buffer.begin() + elements * size, buffer.begin() + bytes, 0);

  if (swap) {
    if (size == 2) SwapBytes16(buffer.data(), elements);
    else SwapBytes32(buffer.data(), elements);
  }
  return static_cast<long long>(elements);
}

namespace {

template <typename Stored>
void ScaleElements(const unsigned char* raw, std::size_t count, double bscale, double bzero,
                   float* out) {
  for (std::size_t i = 0; i < count; ++i) {
    Stored value;
    std::memcpy(&value, raw + i * sizeof(Stored), sizeof(Stored));
    out[i] = static_cast<float>(bzero + bscale * static_cast<double>(value));
  }
}

}  // namespace

std::vector<float> ConvertFitsPixels(const unsigned char* raw, std::size_t count, int bitpix,
                                     float bscale, float bzero) {
  std::vector<float> out(count, 0.0f);
  if (count == 0 || raw == nullptr) return out;
  switch (bitpix) {
    case 16:
      ScaleElements<std::int16_t>(raw, count, bscale, bzero, out.data());
      break;
    case -16:
      ScaleElements<std::uint16_t>(raw, count, bscale, bzero, out.data());
      break;
    case 32:
      ScaleElements<std::int32_t>(raw, count, bscale, bzero, out.data());
      break;
    case -32:
      // Float pixels are taken as stored: BSCALE/BZERO do not apply to them here.
      std::memcpy(out.data(), raw, count * sizeof(float));
      break;
    default:
      break;
  }
  return out;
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
    if (StartsWith(card, "END")) return std::nullopt;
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

void SwapBytes16(void* data, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t v;
    std::memcpy(&v, bytes + 2 * i, 2);
    v = __builtin_bswap16(v);
    std::memcpy(bytes + 2 * i, &v, 2);
  }
}

void SwapBytes32(void* data, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v;
    std::memcpy(&v, bytes + 4 * i, 4);
    v = __builtin_bswap32(v);
    std::memcpy(bytes + 4 * i, &v, 4);
  }
}

}  // namespace fits
