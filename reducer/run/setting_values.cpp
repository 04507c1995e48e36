/*
 * Turns text into setting values by name. The parsers accept a number only if the whole text,
 * blanks trimmed, is one finite value. kFields maps each setting name to its kind and to a
 * function that finds the field inside SettingsRecords. AssignSetting looks up the name, parses
 * the value straight into the field, then checks the rotation settings together. It restores the
 * records when that check fails.
 */
#include "reducer/run/setting_values.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "reducer/astrometry/solve_astrometry.h"
#include "common/text_format.h"

namespace kestrune {
namespace {

// Text made only of blanks gives an empty view, which the parser rejects.
std::string_view TrimBlanks(std::string_view text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// from_chars takes no leading '+'; a user typing "+2" means 2.
std::string_view DropPlus(std::string_view text) {
  // "+2" becomes "2". "+-2", "++2" and a lone "+" keep their plus sign, so from_chars rejects
  // them.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  // Trims before dropping the plus, so " +2 " parses as 2.
  text = DropPlus(TrimBlanks(text));
  if (text.empty()) return false;
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // ec catches values out of range, such as "3000000000" for int32_t. A ptr short of the end
  // rejects trailing text, such as "2x".
  if (ec != std::errc() || ptr != end) return false;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars reads "inf" and "nan", which are refused here.
    if (!std::isfinite(value)) return false;
  }
  out = value;
  return true;
}


// locate returns the address of one field inside the records; kind says which type that address is
// cast to.
struct FieldEntry {
  const char* name;
  enum Kind { kFloat, kDouble, kInt, kFlag } kind;
  void* (*locate)(SettingsRecords&);
};

// The field name is stringified, so each setting is named exactly as its struct member.
#define KESTRUNE_FIELD(record, field, kind) \
  FieldEntry{#field, FieldEntry::kind, [](SettingsRecords& r) -> void* { return &r.record.field; }}

const FieldEntry kFields[] = {
    KESTRUNE_FIELD(photometry, fixedAperture, kFloat),
    KESTRUNE_FIELD(photometry, apertureFactor, kFloat),
    KESTRUNE_FIELD(photometry, psfFitRadius, kInt),
    KESTRUNE_FIELD(photometry, detectionThreshold, kFloat),
    KESTRUNE_FIELD(photometry, innerSkyRadius, kFloat),
    KESTRUNE_FIELD(photometry, outerSkyRadius, kFloat),
    KESTRUNE_FIELD(photometry, minFwhm, kFloat),
    KESTRUNE_FIELD(photometry, maxFwhm, kFloat),
    KESTRUNE_FIELD(photometry, expectedFwhm, kFloat),
    KESTRUNE_FIELD(photometry, saturationLevel, kFloat),
    KESTRUNE_FIELD(photometry, gain, kFloat),
    KESTRUNE_FIELD(photometry, readNoise, kFloat),
    KESTRUNE_FIELD(identification, pixelScale, kDouble),
    KESTRUNE_FIELD(identification, rotationStep, kFloat),
    KESTRUNE_FIELD(identification, rotationRange, kFloat),
    KESTRUNE_FIELD(identification, calibrationBoxSize, kFloat),
    KESTRUNE_FIELD(identification, crossIdRadius, kFloat),
    KESTRUNE_FIELD(identification, minCatalogStars, kInt),
    KESTRUNE_FIELD(identification, minCommonStars, kInt),
    KESTRUNE_FIELD(identification, maxError, kFloat),
    KESTRUNE_FIELD(options, flipX, kFlag),
    KESTRUNE_FIELD(options, flipY, kFlag),
    KESTRUNE_FIELD(options, nameByImage, kFlag),
    KESTRUNE_FIELD(options, writeXyDat, kFlag),
    KESTRUNE_FIELD(options, convertToHjd, kFlag),
    KESTRUNE_FIELD(options, autoAperture, kFlag),
    KESTRUNE_FIELD(options, exactAperture, kFlag),
};

#undef KESTRUNE_FIELD

// A rotation step far below the range would make the astrometric solution
// try more rotations than it ever could (1e-30 would never end).
bool RotationTrialsAllowed(const IdentificationSettings& id, std::string& error) {
  // Divides in double, so a tiny float step cannot overflow float; range 360 with step 0.5 gives
  // 720 trials.
  const double trials = static_cast<double>(id.rotationRange) / static_cast<double>(id.rotationStep);
  // A step that is zero, negative or NaN passes this check, as does a trial count within
  // kMaxRotationTrials.
  if (!(id.rotationStep > 0.0f) || !(trials > static_cast<double>(kMaxRotationTrials))) return true;
  error = "rotationStep " + tellwyn::FormatC("%g", id.rotationStep) + " with rotationRange " +
          tellwyn::FormatC("%g", id.rotationRange) + " would need more than " +
          std::to_string(kMaxRotationTrials) + " rotation trials per frame; use a larger step";
  return false;
}

}  // namespace

bool ParseFloatText(std::string_view text, float& out) { return ParseNumber(text, out); }
bool ParseDoubleText(std::string_view text, double& out) { return ParseNumber(text, out); }
bool ParseIntText(std::string_view text, int32_t& out) { return ParseNumber(text, out); }

bool AssignSetting(const std::string& name, const std::string& value, SettingsRecords& records,
                   std::string& error) {
  for (const FieldEntry& field : kFields) {
    if (name != field.name) continue;
    // The whole record is copied so that a value refused by the rotation check can be undone.
    const SettingsRecords before = records;
    void* target = field.locate(records);
    bool ok = false;
    const char* expected = "";
    switch (field.kind) {
      case FieldEntry::kFloat:
        // ParseNumber writes the target only on success, so a parse failure leaves the field
        // unchanged.
        ok = ParseFloatText(value, *static_cast<float*>(target));
        expected = "a decimal number";
        break;
      case FieldEntry::kDouble:
        ok = ParseDoubleText(value, *static_cast<double*>(target));
        expected = "a decimal number";
        break;
      case FieldEntry::kInt:
        ok = ParseIntText(value, *static_cast<int32_t*>(target));
        expected = "a whole number";
        break;
      case FieldEntry::kFlag: {
        int32_t flag = 0;
        // Accepts "0", "1", "+1" and " 1 "; "2" parses but is refused, and the target is not
        // written.
        ok = ParseIntText(value, flag) && (flag == 0 || flag == 1);
        if (ok) *static_cast<int32_t*>(target) = flag;
        expected = "0 or 1";
        break;
      }
    }
    if (!ok) {
      error = "'" + value + "' is not a valid value for " + name + " (expected " + expected + ")";
      return false;
    }
    // Refused settings leave the records as they were.
    if (!RotationTrialsAllowed(records.identification, error)) {
      records = before;
      return false;
    }
    return true;
  }
  // Reached only when no table entry has this exact, case-sensitive name.
  error = "unknown setting '" + name + "'";
  return false;
}

bool AssignSettingText(const std::string& assignment, SettingsRecords& records, std::string& error) {
  const size_t eq = assignment.find('=');
  // "=5" has no name and is refused. "gain=" passes this test but then fails to parse as a number.
  if (eq == std::string::npos || eq == 0) {
    error = "expected NAME=VALUE, got '" + assignment + "'";
    return false;
  }
  // The name is not trimmed, so "gain =2" looks up "gain " and is reported as unknown; the value
  // is trimmed by the parser.
  return AssignSetting(assignment.substr(0, eq), assignment.substr(eq + 1), records, error);
}

// Names come out in table order, which is the order of kFields.
std::vector<std::string> SettableNames() {
  std::vector<std::string> names;
  for (const FieldEntry& field : kFields) names.emplace_back(field.name);
  return names;
}

}  // namespace kestrune
