// Text-to-number conversion for the settings fields and the command line's
// "--set NAME=VALUE" assignments. The window and the command line share these
// so a value accepted in one is accepted in the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reducer/reduction/reducer_settings.h"

namespace kestrune {

// Converts a decimal number ("3.0", "-0.5", "1e3", " 13.8 "). Blanks around
// the number are allowed, anything else after it is not; the decimal point is
// always '.'. Infinity and NaN are refused. Returns false and leaves `out`
// untouched when the text does not convert.
bool ParseFloatText(std::string_view text, float& out);
bool ParseDoubleText(std::string_view text, double& out);

// Converts a whole number in the range of a 32-bit signed integer ("6",
// "-3", "+10"); "6.0" or "6x" are refused. Returns false and leaves `out`
// untouched when the text does not convert.
bool ParseIntText(std::string_view text, int32_t& out);

// The three settings records a reduction run reads.
struct SettingsRecords {
  PhotometrySettings photometry;
  IdentificationSettings identification;
  RunOptions options;
};

// Sets the field NAME (the C++ field name of PhotometrySettings,
// IdentificationSettings or RunOptions, e.g. "pixelScale", "flipX") from
// VALUE. Flags take 0 or 1 only; `running` is not settable (the run owns
// it). Returns false with a readable reason in `error` for an unknown name or
// a value that does not convert; the records are then unchanged.
bool AssignSetting(const std::string& name, const std::string& value, SettingsRecords& records,
                   std::string& error);

// Splits "NAME=VALUE" and calls AssignSetting; text without '=' is an error.
bool AssignSettingText(const std::string& assignment, SettingsRecords& records, std::string& error);

// Every settable name, in record order (for the help text).
std::vector<std::string> SettableNames();

}  // namespace kestrune
