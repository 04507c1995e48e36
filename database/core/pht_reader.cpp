/*
 * Parses PHT photometry text, read as blank-separated tokens rather than line by line. It expects
 * a FIELD line, an NSTARS count, labelled numeric header lines, then NSTARS rows of seven numbers.
 * A Cursor walks a string_view over the text, and MatchLabel recognises multi-word labels followed
 * by "=". Fail records a reason next to the returned PhtStatus. ReadPhtFile loads the whole file
 * and passes it to ParsePhtText.
 */
#include "database/core/pht_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/atomic_file.h"
#include "common/text_format.h"

namespace morvane {

namespace {

// The unsigned cast keeps isspace defined for bytes above 0x7F. Blanks include line breaks, which
// is why parsing ignores line structure.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos; }

  // Matches `word` exactly at the current position.
  bool Match(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The next run of non-blank characters (after skipping blanks).
  std::string_view Token() {
    SkipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
    // At the end of the text this returns an empty view, which callers treat as a missing value.
    return text_.substr(start, pos_ - start);
  }

  // 1-based line number of the current position, for messages.
  int Line() const { return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + pos_, '\n')); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Absent means the first word is not here, and the cursor is restored. Broken means a later word
// or the "=" failed, and the cursor stays where matching stopped.
enum class LabelMatch { Absent, Broken, Ok };

// Matches a label whose words are separated by blanks, then "=". The label
// is absent when its first word does not start here.
LabelMatch MatchLabel(Cursor& in, std::string_view label) {
  in.SkipBlanks();
  size_t start = in.Position();
  bool first = true;
  while (!label.empty()) {
    // The label's words are split on single spaces. In the text, any run of blanks may separate
    // them, so "RA   (hours) =" matches "RA (hours)".
    size_t blank = label.find(' ');
    std::string_view word = label.substr(0, blank);
    label = blank == std::string_view::npos ? std::string_view() : label.substr(blank + 1);
    if (word.empty()) continue;
    if (!first) in.SkipBlanks();
    // Match compares a prefix only. "RA=" matches the word "RA" and then fails on "(hours)", which
    // gives Broken, not Absent.
    if (!in.Match(word)) {
      if (first) {
        in.Seek(start);
        return LabelMatch::Absent;
      }
      return LabelMatch::Broken;
    }
    first = false;
  }
  in.SkipBlanks();
  return in.Match("=") ? LabelMatch::Ok : LabelMatch::Broken;
}

PhtStatus Fail(std::string* detail, PhtStatus status, const std::string& why) {
  if (detail) *detail = why;
  return status;
}

}  // namespace

PhtStatus ParsePhtText(std::string_view text, PhtObservation& out, std::string* detail) {
  Cursor in(text);
  // Resetting means nothing from an earlier call survives. After a failure, out may still hold the
  // values parsed before it.
  out = PhtObservation();

  struct NumberLine {
    const char* label;
    double* value;
  };
  // FIELD and NSTARS first, then the numeric lines in file order.
  switch (MatchLabel(in, "FIELD")) {
    case LabelMatch::Ok: break;
    default: return Fail(detail, PhtStatus::BadHeader, "the FIELD line is missing or broken");
  }
  // The value is the next token, so a FIELD value cannot contain blanks.
  out.field = std::string(in.Token());
  if (out.field.empty()) return Fail(detail, PhtStatus::BadHeader, "the FIELD value is empty");

  if (MatchLabel(in, "NSTARS") != LabelMatch::Ok)
    return Fail(detail, PhtStatus::BadHeader, "the NSTARS line is missing or broken");
  std::string_view countText = in.Token();
  auto count = tellwyn::ParseInteger(countText);
  // A negative count, a count above 100000000 or a token that is not an integer is refused.
  if (!count || *count < 0 || *count > 100000000)
    return Fail(detail, PhtStatus::BadHeader, "NSTARS is not a valid count: '" + std::string(countText) + "'");
  out.nStars = static_cast<int>(*count);

  const NumberLine lines[] = {
      {"JD", &out.jd},
      {"EQUINOX", &out.equinox},
      {"RA (hours)", &out.ra},
      {"DEC (deg)", &out.dec},
      {"FIELD ROTATION (deg)", &out.rotation},
      {"PIXSCALE", &out.pixScale},
      {"AST_ERROR (pix)", &out.astError},
  };
  for (const NumberLine& line : lines) {
    LabelMatch match = MatchLabel(in, line.label);
    // Only JD is required. An absent optional line keeps its default value. Labels are tried only
    // in this order, so a line placed earlier than its turn is never found and its tokens later
    // fail as row items.
    if (match == LabelMatch::Absent && line.value != &out.jd) continue;
    if (match != LabelMatch::Ok)
      return Fail(detail, PhtStatus::BadHeader,
                  std::string("the ") + line.label + " line is missing or broken (line " +
                      std::to_string(in.Line()) + ")");
    std::string_view token = in.Token();
    auto value = tellwyn::ParseDouble(token);
    if (!value)
      return Fail(detail, PhtStatus::BadHeader,
                  std::string("the ") + line.label + " value is not a number: '" + std::string(token) + "'");
    *line.value = *value;
  }

  // The negated range test also refuses a NaN JD.
  if (!(out.jd >= kMinPlausibleJd && out.jd <= kMaxPlausibleJd)) {
    return Fail(detail, PhtStatus::ImplausibleJd,
                "the JD " + tellwyn::FormatC("%.8g", out.jd) + " is not a plausible observation time (" +
                    tellwyn::FormatC("%.0f", kMinPlausibleJd) + " to " + tellwyn::FormatC("%.0f", kMaxPlausibleJd) +
                    " accepted)");
  }

  // A row takes at least 14 characters (seven numbers and their blanks): a
  // short text claiming many rows reserves no more than it could hold.
  out.rows.reserve(std::min<std::size_t>(static_cast<std::size_t>(out.nStars), text.size() / 14 + 1));
  // Rows are read as a stream of tokens, so a row split over lines, or several rows on one line,
  // parse alike.
  for (int row = 0; row < out.nStars; ++row) {
    double item[7];
    for (int col = 0; col < 7; ++col) {
      std::string_view token = in.Token();
      // An empty token means the text ended. The message counts the rows completed, for example
      // "after 3 of 10 rows".
      if (token.empty())
        return Fail(detail, PhtStatus::MissingRows,
                    "the file ends after " + std::to_string(row) + " of " + std::to_string(out.nStars) + " rows");
      auto value = tellwyn::ParseDouble(token);
      if (!value)
        return Fail(detail, PhtStatus::BadRow,
                    "row " + std::to_string(row + 1) + " (line " + std::to_string(in.Line()) +
                        ") holds a non-numeric item: '" + std::string(token) + "'");
      item[col] = *value;
    }
    // Only the first four of the seven numbers are kept, though all seven must parse.
    out.rows.push_back(PhtRow{item[0], item[1], item[2], item[3]});
  }
  return PhtStatus::Ok;
}

PhtStatus ReadPhtFile(const std::filesystem::path& path, PhtObservation& out, std::string* detail) {
  std::string text;
  // Only a failed read gives OpenFailed; every other status comes from parsing.
  if (!tellwyn::ReadWholeFile(path, text)) return Fail(detail, PhtStatus::OpenFailed, "the file cannot be opened");
  return ParsePhtText(text, out, detail);
}

}  // namespace morvane
