/*
 * Turns a double into its 8 stored bytes and back by copying its bit pattern into a 64-bit integer
 * and shifting bytes out least significant first, so the stored order does not depend on the
 * host's byte order.
 */
#include "viewer/core/viewer_settings.h"

#include <cstdint>
#include <cstring>

namespace vantreel {

std::array<unsigned char, 8> EncodeStoredDouble(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::array<unsigned char, 8> bytes{};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
  return bytes;
}

std::optional<double> DecodeStoredDouble(const unsigned char* bytes, std::size_t size) {
  if (size != 8) return std::nullopt;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace vantreel
