// A small scanf-like reader over one line of text that never overflows:
// numbers out of range fail instead of wrapping. Numbers are read in the C
// locale ("." decimal point) whatever the process locale. Internal to the
// library.
#pragma once

#include <cctype>
#include <charconv>
#include <string>

namespace kestrune::detail {

class TextScanner {
 public:
  explicit TextScanner(const std::string& text) : text_(text) {}

  bool ReadInt(int& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char* start = text_.c_str() + pos_;
    const char* digits = start;
    if (*digits == '+') ++digits;  // scanf takes a leading '+'
    int v = 0;
    const auto [end, ec] = std::from_chars(digits, text_.c_str() + text_.size(), v);
    if (ec != std::errc()) return false;
    value = v;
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

  bool ReadDouble(double& value) { return ReadNumber(value); }

  bool ReadFloat(float& value) { return ReadNumber(value); }

  bool ReadChar(char& c) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    c = text_[pos_++];
    return true;
  }

 private:
  // scanf's "%lf"/"%f" in the C locale: an optional sign, digits, a "."
  // decimal point, an exponent. A value out of the type's range fails.
  template <typename Number>
  bool ReadNumber(Number& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char* start = text_.c_str() + pos_;
    const char* digits = start;
    if (*digits == '+') ++digits;
    Number v{};
    const auto [end, ec] = std::from_chars(digits, text_.c_str() + text_.size(), v);
    if (ec != std::errc()) return false;
    value = v;
    pos_ += static_cast<size_t>(end - start);
    return true;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace kestrune::detail
