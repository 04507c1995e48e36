// Small builders for FITS bytes in memory, so each test shows the exact file
// it reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fits_test {

// One card, blank-padded (or cut) to 80 characters.
inline std::string Card(std::string_view text) {
  std::string card(text.substr(0, 80));
  card.resize(80, ' ');
  return card;
}

// "KEYWORD = value" with the value starting at column 11.
inline std::string KeyCard(std::string_view key, std::string_view value) {
  std::string text(key);
  text.resize(8, ' ');
  text += "= ";
  text += value;
  return Card(text);
}

// The cards in order, blank cards appended up to a whole 2880-byte block.
inline std::string Header(std::initializer_list<std::string> cards) {
  std::string bytes;
  for (const std::string& card : cards) bytes += Card(card);
  while (bytes.size() % 2880 != 0) bytes += std::string(80, ' ');
  return bytes;
}

inline std::string Header(const std::vector<std::string>& cards) {
  std::string bytes;
  for (const std::string& card : cards) bytes += Card(card);
  while (bytes.size() % 2880 != 0) bytes += std::string(80, ' ');
  return bytes;
}

template <typename T>
std::string BigEndian(const std::vector<T>& values) {
  std::string bytes;
  for (const T& value : values) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes += static_cast<char>(raw[sizeof(T) - 1 - i]);
  }
  return bytes;
}

}  // namespace fits_test
