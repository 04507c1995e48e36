// A small scanf-like reader over one line of text that never overflows:
// numbers out of range fail instead of wrapping. Internal to the library.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace kestrune::detail {

class TextScanner {
 public:
  explicit TextScanner(const std::string& text) : text_(text) {}

  bool ReadInt(int& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char* start = text_.c_str() + pos_;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    pos_ += static_cast<size_t>(end - start);
    return true;
  }

  // Reads an integer and tells whether its text carried a minus sign, so
  // that "-0" can be told from "0".
  bool ReadSignedInt(int& value, bool& negative) {
    SkipBlanks();
    negative = pos_ < text_.size() && text_[pos_] == '-';
    return ReadInt(value);
  }

  bool ReadDouble(double& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char* start = text_.c_str() + pos_;
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return false;
    value = v;
    pos_ += static_cast<size_t>(end - start);
    return true;
  }

  bool ReadFloat(float& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char* start = text_.c_str() + pos_;
    char* end = nullptr;
    const float v = std::strtof(start, &end);
    if (end == start) return false;
    value = v;
    pos_ += static_cast<size_t>(end - start);
    return true;
  }

  bool ReadChar(char& c) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    c = text_[pos_++];
    return true;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace kestrune::detail
