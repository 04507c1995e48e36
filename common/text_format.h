// Locale-independent number formatting and parsing for every text file the
// suite writes or reads (PHT, APC, XY DAT, DBE headers, catalogues, light
// curves, exports, logs). Qt sets the C library's locale from the user's
// environment, so a bare printf or strtod would write or expect "9,600" under
// a decimal-comma locale; everything here always uses the C locale's ".".
// Numbers a person types or reads in a window go through QLocale instead.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellwyn {

// printf(pattern, ...) in the C locale, whatever the process locale is.
// Every conversion of printf is available ("%9.4f", "%-12s", "%e", "%g"...).
std::string FormatC(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* pattern, va_list args);

// printf(pattern, ...) to the standard output in the C locale: for the
// command-line tools' report lines.
void PrintC(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// sscanf(text, pattern, ...) in the C locale; returns what sscanf returns.
int ScanC(const char* text, const char* pattern, ...) __attribute__((format(scanf, 2, 3)));


// printf("%*.*f", width, decimals, value): fixed notation, right-aligned in
// `width` characters (a longer number is written whole).
std::string FormatFixed(double value, int width, int decimals);

// printf("%*d", width, value).
std::string FormatInt(int64_t value, int width = 0);

// Right-aligns `text` in `width` characters ("%*s").
std::string PadLeft(std::string_view text, int width);

// Parses the whole of `token` as a decimal floating-point number (an
// optional leading '+' is accepted, as scanf does). Empty on any stray
// character.
std::optional<double> ParseDouble(std::string_view token);

// Parses the whole of `token` as a decimal integer (optional sign).
std::optional<int64_t> ParseInteger(std::string_view token);

// Parses the longest numeric prefix of `text` after leading white space,
// like scanf's "%f". Empty when no number starts there.
std::optional<double> ParseDoublePrefix(std::string_view text);

}  // namespace tellwyn
