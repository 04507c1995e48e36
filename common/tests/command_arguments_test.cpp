/*
 * Tests ArgumentCursor, which reads a command line from front to back, along with LooksLikeOption,
 * ReportUsageError and kExitUsage. TakeOption returns an OptionMatch, and the value form chosen at
 * construction decides whether "--name=value" is accepted beside "--name value". The tests check
 * both the value read and what Peek shows afterwards, which pins down how many arguments each call
 * consumes. The mixed command line shows the order of checks a program uses: "--" first, then
 * positional arguments, then flags, then options.
 */
#include "common/command_arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using tellwyn::ArgumentCursor;
using tellwyn::OptionMatch;
using tellwyn::OptionValueForm;

// One table row: the input arguments, the value form, the expected match, the value written and
// the argument left in front.
struct OptionCase {
  std::vector<std::string> args;
  OptionValueForm form;
  OptionMatch match;
  std::string value;      // the value read ("" when none)
  std::string nextFront;  // the front argument afterwards ("" when done)
};

TEST(ArgumentCursor, TakeOptionReadsTheValueInEitherForm) {
  const auto next = OptionValueForm::kNextArgument;
  const auto equals = OptionValueForm::kNextArgumentOrEquals;
  // Example: "--dark=d.fits" under kNextArgument gives kOtherArgument and consumes nothing, so
  // Peek still shows "--dark=d.fits".
  const std::vector<OptionCase> cases = {
      {{"--dark", "d.fits", "x"}, next, OptionMatch::kValue, "d.fits", "x"},
      {{"--dark", "d.fits", "x"}, equals, OptionMatch::kValue, "d.fits", "x"},
      {{"--dark=d.fits", "x"}, equals, OptionMatch::kValue, "d.fits", "x"},
      {{"--dark=", "x"}, equals, OptionMatch::kValue, "", "x"},
      // Without the "=" form the whole argument is something else.
      {{"--dark=d.fits", "x"}, next, OptionMatch::kOtherArgument, "", "--dark=d.fits"},
      // A longer option sharing the prefix is not this one.
      {{"--darkness", "x"}, equals, OptionMatch::kOtherArgument, "", "--darkness"},
      {{"--darkness=1"}, equals, OptionMatch::kOtherArgument, "", "--darkness=1"},
      {{"--flat", "f.fits"}, equals, OptionMatch::kOtherArgument, "", "--flat"},
      // The value is taken as it stands, even when it looks like an option.
      {{"--dark", "--flat"}, next, OptionMatch::kValue, "--flat", ""},
      {{"--dark"}, next, OptionMatch::kValueMissing, "", ""},
      {{"--dark"}, equals, OptionMatch::kValueMissing, "", ""},
      {{}, equals, OptionMatch::kOtherArgument, "", ""},
  };
  for (const OptionCase& c : cases) {
    ArgumentCursor cursor(c.args, c.form);
    std::string value;
    // The size printed only labels a failing row. value starts empty in each row, so rows without
    // a value expect it still empty.
    EXPECT_EQ(cursor.TakeOption("--dark", value), c.match) << c.args.size();
    EXPECT_EQ(value, c.value);
    // Peek is called only when the cursor is not Done; an empty string in the table stands for an
    // exhausted cursor.
    EXPECT_EQ(cursor.Done() ? std::string() : cursor.Peek(), c.nextFront) << c.value;
  }
}

TEST(ArgumentCursor, MissingValueBecomesTheMessage) {
  const std::vector<std::string> args = {"--jobs"};
  ArgumentCursor cursor(args);
  std::string value = "unchanged", error;
  // This overload returns true once the name matches, even without a value. It puts the message
  // into error, leaves value untouched and still consumes the name, as Done shows.
  EXPECT_TRUE(cursor.TakeOption("--jobs", value, error));
  EXPECT_EQ(error, "--jobs needs a value");
  EXPECT_EQ(value, "unchanged");
  EXPECT_TRUE(cursor.Done());

  const std::vector<std::string> other = {"--set", "a=1"};
  ArgumentCursor second(other);
  error.clear();
  // No match returns false and leaves error empty, which is what lets callers chain TakeOption
  // calls with && as the mixed-line test does.
  EXPECT_FALSE(second.TakeOption("--jobs", value, error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(second.TakeOption("--set", value, error));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(value, "a=1");
}

// A whole command line read the way the programs read theirs: flags,
// options, "--" and positional arguments, each taken exactly once.
TEST(ArgumentCursor, ReadsAMixedCommandLineInOrder) {
  const std::vector<std::string> args = {"--force", "a.fits", "--base=/data", "--jobs", "3",
                                         "-",       "--",     "--not-an-option", "b.fits"};
  ArgumentCursor cursor(args, OptionValueForm::kNextArgumentOrEquals);
  bool force = false, ended = false;
  std::string base, jobs, error;
  std::vector<std::string> files;
  while (!cursor.Done()) {
    // "--" is checked before the positional test because LooksLikeOption counts it as an option.
    // After it, every argument, "--not-an-option" included, is positional.
    if (!ended && cursor.TakeFlag("--")) {
      ended = true;
    } else if (ended || !tellwyn::LooksLikeOption(cursor.Peek())) {
      files.push_back(cursor.Take());
    } else if (cursor.TakeFlag("--force")) {
      force = true;
    } else if (!cursor.TakeOption("--base", base, error) && !cursor.TakeOption("--jobs", jobs, error)) {
      // FAIL returns from the test, so the loop cannot spin forever on an argument that nothing
      // consumes.
      FAIL() << "unexpected " << cursor.Peek();
    }
  }
  EXPECT_TRUE(force);
  EXPECT_EQ(base, "/data");
  EXPECT_EQ(jobs, "3");
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(files, (std::vector<std::string>{"a.fits", "-", "--not-an-option", "b.fits"}));
}

TEST(ArgumentCursor, TakeFlagAndTakeRest) {
  const std::vector<std::string> args = {"--no-hjd", "add", "x.pht", "--home", "y"};
  ArgumentCursor cursor(args);
  // TakeFlag needs the whole argument to match: a prefix, or the name with "=1" added, matches
  // nothing and consumes nothing.
  EXPECT_FALSE(cursor.TakeFlag("--no-hj"));
  EXPECT_FALSE(cursor.TakeFlag("--no-hjd=1"));
  EXPECT_TRUE(cursor.TakeFlag("--no-hjd"));
  EXPECT_EQ(cursor.Take(), "add");
  // TakeRest hands back every remaining argument as it stands, option-like ones included, and
  // leaves the cursor done; a second call gives an empty vector.
  EXPECT_EQ(cursor.TakeRest(), (std::vector<std::string>{"x.pht", "--home", "y"}));
  EXPECT_TRUE(cursor.Done());
  EXPECT_FALSE(cursor.TakeFlag("--home"));
  EXPECT_TRUE(cursor.TakeRest().empty());
}

TEST(LooksLikeOption, DashAloneAndEmptyAreNotOptions) {
  const struct {
    const char* argument;
    bool option;
  } cases[] = {{"--base", true}, {"-h", true}, {"--", true}, {"-", false},
               {"", false},      {"a-b", false}, {"frame.fits", false}};
  for (const auto& c : cases) EXPECT_EQ(tellwyn::LooksLikeOption(c.argument), c.option) << c.argument;
}

TEST(ReportUsageError, WritesProgramReasonAndHintAndGivesTheUsageStatus) {
  std::ostringstream err;
  // The output is "program: reason", a newline, then the hint exactly as given; the return value
  // is the usage exit status.
  EXPECT_EQ(tellwyn::ReportUsageError(err, "morvane", "aov needs a DBE file", "Try 'morvane --help'.\n"),
            tellwyn::kExitUsage);
  EXPECT_EQ(err.str(), "morvane: aov needs a DBE file\nTry 'morvane --help'.\n");
  EXPECT_EQ(tellwyn::kExitUsage, 2);
}

}  // namespace
