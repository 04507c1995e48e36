/*
 * Parses gcvs5.txt lines by splitting each one on '|' and checking the GCVS number, the position
 * and the two magnitude fields in that order. The first check that fails decides the kind: Blank,
 * NoPosition, NoMagnitude or Damaged, or Variable when every check passes. The helpers work on
 * string_views of the line, so text is copied only into the problem message of a damaged line.
 * FormatGcvsCatalogueLine turns an accepted variable into one text line of gcvs.cat.
 */
#include "reducer/catalogs/gcvs_records.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "common/text_format.h"
#include "reducer/catalogs/catalogue_line.h"

namespace kestrune {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// n bars give n + 1 fields: an empty line gives one empty field, and a trailing bar gives an empty
// last field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    if (bar == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
}

// Empty text is rejected so that a missing component cannot pass as a number.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "hhmmss.ss" or "ddmmss.s" (the fraction optional): whole units, minutes
// below 60, seconds below 60.
std::optional<double> Sexagesimal(std::string_view text) {
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  // Seconds are parsed together with their fraction from offset 4; "002401.95" gives 0 + (24 +
  // 1.95 / 60) / 60 ≈ 0.40054.
  if (whole.size() != 6 || !AllDigits(whole)) return std::nullopt;
  if (dot != std::string_view::npos && !AllDigits(text.substr(dot + 1))) return std::nullopt;
  const auto units = tellwyn::ParseInteger(whole.substr(0, 2));
  const auto minutes = tellwyn::ParseInteger(whole.substr(2, 2));
  const auto seconds = tellwyn::ParseDouble(text.substr(4));
  // Units are not bounded here; ParsePosition limits RA and Dec itself.
  if (!units || !minutes || !seconds || *minutes >= 60 || *seconds >= 60.0) return std::nullopt;
  return static_cast<double>(*units) + (static_cast<double>(*minutes) + *seconds / 60.0) / 60.0;
}

// "hhmmss.ss+ddmmss.s" with blanks allowed before the sign and a ':' (poor
// position) after it.
bool ParsePosition(std::string_view text, double& raHours, double& decDegrees) {
  // The ':' mark is removed before the sign search, so "+383437.3 :" reads like "+383437.3".
  if (!text.empty() && text.back() == ':') text = Trim(text.substr(0, text.size() - 1));
  const size_t sign = text.find_first_of("+-");
  if (sign == std::string_view::npos) return false;
  const auto ra = Sexagesimal(Trim(text.substr(0, sign)));
  // The text after the sign is not trimmed, so a blank between the sign and the digits makes the
  // position unreadable.
  const auto dec = Sexagesimal(text.substr(sign + 1));
  // Dec exactly 90 passes, while RA must stay below 24.
  if (!ra || !dec || *ra >= 24.0 || *dec > 90.0) return false;
  raHours = *ra;
  decDegrees = text[sign] == '-' ? -*dec : *dec;
  return true;
}

struct Magnitude {
  double value = 0.0;
  bool amplitude = false;  // written in parentheses
};

// A magnitude field: an optional '<' or '>', the number (in parentheses for
// an amplitude), an optional ':'. Empty text gives no value; `bad` is set
// for anything else.
std::optional<Magnitude> ParseMagnitude(std::string_view text, bool& bad) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  // Only one limit sign is dropped; "<>9" falls to FiniteNumber and is marked bad.
  if (text.front() == '<' || text.front() == '>') text = Trim(text.substr(1));
  if (!text.empty() && text.back() == ':') text = Trim(text.substr(0, text.size() - 1));
  Magnitude m;
  if (!text.empty() && text.front() == '(') {
    if (text.back() != ')') {
      bad = true;
      return std::nullopt;
    }
    m.amplitude = true;
    text = Trim(text.substr(1, text.size() - 2));
    // A ':' inside the parentheses, as in "(0.45:)", is dropped as well.
    if (!text.empty() && text.back() == ':') text = Trim(text.substr(0, text.size() - 1));
  }
  const auto value = FiniteNumber(text, bad);
  if (!value) return std::nullopt;
  m.value = *value;
  return m;
}

constexpr auto Damaged = DamagedLine<GcvsLine>;

}  // namespace

GcvsLine ParseGcvsLine(std::string_view line) {
  GcvsLine result;
  if (Trim(line).empty()) {
    result.kind = GcvsLineKind::Blank;
    return result;
  }
  const std::vector<std::string_view> fields = SplitFields(line);
  // The parser reads fields 0 to 5 but demands eight; a line cut short, such as "010009 |Z     And
  // |00391", gives three fields and is damaged.
  if (fields.size() < 8) return Damaged("only " + std::to_string(fields.size()) + " '|'-separated fields");

  // GCVS number: six digits, perhaps a component letter.
  std::string_view number = Trim(fields[0]);
  // A seventh character is dropped only when it is a letter, so "010001A" reads as 10001.
  if (number.size() == 7 && std::isalpha(static_cast<unsigned char>(number.back()))) number.remove_suffix(1);
  if (number.size() != 6 || !AllDigits(number)) return Damaged("no GCVS number in the first field");
  result.variable.number = static_cast<int>(*tellwyn::ParseInteger(number));

  const std::string_view position = Trim(fields[2]);
  // The position is checked first, so a line lacking both position and magnitudes counts as
  // NoPosition.
  if (position.empty()) {
    result.kind = GcvsLineKind::NoPosition;
    return result;
  }
  if (!ParsePosition(position, result.variable.raHours, result.variable.decDegrees))
    return Damaged("unreadable position '" + std::string(position) + "'");

  bool bad = false;
  const auto maximum = ParseMagnitude(fields[4], bad);
  // An amplitude makes sense only as the minimum, so a parenthesised maximum damages the line.
  if (bad || (maximum && maximum->amplitude))
    return Damaged("unreadable magnitude at maximum '" + std::string(Trim(fields[4])) + "'");
  const auto minimum = ParseMagnitude(fields[5], bad);
  // The minimum is validated even when the maximum is blank, so a bad minimum makes the line
  // Damaged rather than NoMagnitude.
  if (bad) return Damaged("unreadable minimum '" + std::string(Trim(fields[5])) + "'");
  if (!maximum) {
    result.kind = GcvsLineKind::NoMagnitude;
    return result;
  }

  // For example, 5.8 and 15.2 give 10.5; 8.10 and (0.45) give 8.10 + 0.225 = 8.325; "> 9.2" and "<
  // 14.6:" give 11.9.
  double mean = maximum->value;
  if (minimum) mean = minimum->amplitude ? maximum->value + minimum->value / 2.0
                                         : (maximum->value + minimum->value) / 2.0;
  result.variable.magnitude = mean;
  result.kind = GcvsLineKind::Variable;
  return result;
}

std::string FormatGcvsCatalogueLine(const GcvsVariable& v) {
  // Eight decimals for RA and Dec, three for the magnitude, with a CR LF line end.
  return tellwyn::FormatC("%d %.8f %.8f %.3f\r\n", v.number, v.raHours, v.decDegrees, v.magnitude);
}

}  // namespace kestrune
