// Locale-independent number formatting and parsing for the database's text
// files. The printf patterns of the file formats ("%8.4f", "%3d", "%-s"...)
// are reproduced with std::to_chars so a user locale with a decimal comma
// can never leak into a DBE header, a light curve or an export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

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

}  // namespace morvane
