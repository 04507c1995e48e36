/*
 * Checks the text helpers: printf- and scanf-style formatting, run under a decimal-comma locale
 * when the machine has one, and whole-token and prefix number parsing.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using tellwyn::FormatC;
using tellwyn::FormatFixed;
using tellwyn::ParseDouble;
using tellwyn::ParseDoublePrefix;
using tellwyn::ScanC;

// Switches the process to a decimal-comma locale for one test when the
// machine has one; the helpers must not notice either way.
class CommaLocale {
 public:
  // The previous locale's name is copied into a string because the pointer setlocale returns may
  // be overwritten by the next setlocale call. The comma locales are then tried in turn, stopping
  // at the first one the machine accepts; when none exists, active_ stays false and the test runs
  // in the old locale.
  CommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    previous_ = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_ALL, name)) {
        active_ = true;
        break;
      }
    }
  }
  // Puts the saved locale back so later tests do not run under the comma locale.
  ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

struct FormatCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST(CommonTextFormat, FormatCWritesPrintfPatternsWithADot) {
  // In the second case, -0.5 with 3 decimals is "-0.500", six characters, so width 8 adds two
  // blanks on the left.
  const FormatCase cases[] = {
      {"%9.4f", 9000.12346, "9000.1235"},
      {"%8.3f", -0.5, "  -0.500"},
      {"%.6e", 12345.678, "1.234568e+04"},
      {"%g", 0.25, "0.25"},
  };
  CommaLocale comma;
  for (const FormatCase& c : cases) {
    // The locale state goes into the failure message, to show whether a mismatch happened under a
    // comma locale.
    EXPECT_EQ(FormatC(c.pattern, c.value), c.expected) << c.pattern << " comma locale " << comma.active();
  }
  EXPECT_EQ(FormatC("%-6s|%3d", "ab", 7), "ab    |  7");
  // An empty result makes vsnprintf count 0 characters, which takes FormatCV's early empty return.
  EXPECT_EQ(FormatC("%s", ""), "");
}

TEST(CommonTextFormat, ScanCReadsDotDecimalsInAnyLocale) {
  CommaLocale comma;
  int number = 0;
  double ra = 0, dec = 0;
  ASSERT_EQ(ScanC("4711 23.5125 -12.25", "%d %lf %lf", &number, &ra, &dec), 3);
  EXPECT_EQ(number, 4711);
  EXPECT_DOUBLE_EQ(ra, 23.5125);
  EXPECT_DOUBLE_EQ(dec, -12.25);
  EXPECT_EQ(FormatFixed(9.6, 6, 3), " 9.600");
}

TEST(CommonTextFormat, ParseDoubleTakesWholeTokensOnly) {
  EXPECT_EQ(ParseDouble("+1.5"), 1.5);
  EXPECT_EQ(ParseDouble("-2e3"), -2000.0);
  // The comma stops from_chars before the end of the token, so no value is returned.
  EXPECT_FALSE(ParseDouble("1,5").has_value());
  EXPECT_FALSE(ParseDouble("").has_value());
  EXPECT_FALSE(ParseDouble("1.5x").has_value());
  // Leading blanks are skipped, and the text after the number is ignored.
  EXPECT_EQ(ParseDoublePrefix("  7.25 rest"), 7.25);
  EXPECT_FALSE(ParseDoublePrefix("abc").has_value());
}

}  // namespace
