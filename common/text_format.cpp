/*
 * Implements the C-locale text helpers. The printf and scanf wrappers switch only the calling
 * thread to one shared C locale object, for the span of a single call, through ScopedCLocale; the
 * process-wide locale is left as it was. The fixed, integer and parse functions rely on
 * std::to_chars and std::from_chars, which never consult a locale, so they need no switch.
 */
#include "common/text_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace tellwyn {

namespace {

// The C locale as a locale_t, made once; uselocale() switches only the
// calling thread, so workers formatting in parallel do not disturb each other.
locale_t CLocale() {
  // Built once by the static initialisation and never freed, so every ScopedCLocale shares this
  // object for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

class ScopedCLocale {
 public:
  // uselocale returns the thread's locale from before the switch; the destructor puts exactly that
  // back, so nested scopes unwind correctly.
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

// The whole of `token` as a number of type T (an optional leading '+' is
// accepted, as scanf does); empty on any stray character.
template <typename T>
std::optional<T> ParseWholeToken(std::string_view token) {
  // from_chars does not accept a leading '+', so it is removed here; a token that is only "+"
  // becomes empty and gives nothing.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  T value = 0;
  auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  // ec catches malformed or out-of-range numbers; the ptr check catches trailing text, such as the
  // x in "1.5x".
  if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatCV(const char* pattern, va_list args) {
  ScopedCLocale c;
  // A va_list is consumed by vsnprintf, so the measuring call works on a copy and `args` stays
  // usable for the second call.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  // A negative count (an encoding error) and a zero-length result both give an empty string.
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  // The size passed counts one extra byte for the terminating NUL, which lands in the string's
  // slot past size().
  std::vsnprintf(out.data(), out.size() + 1, pattern, args);
  return out;
}

std::string FormatC(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::string out = FormatCV(pattern, args);
  va_end(args);
  return out;
}

void PrintC(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::fputs(FormatCV(pattern, args).c_str(), stdout);
  va_end(args);
}

int ScanC(const char* text, const char* pattern, ...) {
  ScopedCLocale c;
  va_list args;
  va_start(args, pattern);
  const int n = std::vsscanf(text, pattern, args);
  va_end(args);
  return n;
}


std::string PadLeft(std::string_view text, int width) {
  std::string out;
  // There is no padding when width is zero or negative or the text already fills it; "9.600" at
  // width 6 gets one leading blank.
  if (width > 0 && static_cast<int>(text.size()) < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

std::string FormatFixed(double value, int width, int decimals) {
  if (std::isnan(value)) return PadLeft(std::signbit(value) ? "-nan" : "nan", width);
  if (std::isinf(value)) return PadLeft(value < 0 ? "-inf" : "inf", width);
  // 310 digits before the point at most, plus sign, point and decimals.
  char buffer[400];
  // Fixed format with a precision rounds to `decimals` places: 9.6 with 3 gives "9.600".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return PadLeft(std::string_view(buffer, result.ptr - buffer), width);
}

std::string FormatInt(int64_t value, int width) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return PadLeft(std::string_view(buffer, result.ptr - buffer), width);
}

std::optional<double> ParseDouble(std::string_view token) { return ParseWholeToken<double>(token); }

std::optional<int64_t> ParseInteger(std::string_view token) { return ParseWholeToken<int64_t>(token); }

std::optional<double> ParseDoublePrefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer is not checked, so anything after the number is ignored; only a malformed
  // start or an out-of-range number gives nothing.
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace tellwyn
