/*
 * Tests the command-line front end. ParseCommandLine turns a word list into a ParsedCommandLine
 * whose kind picks reduce, create-apc, the window or help, and whose error text RunCommandLine
 * turns into the usage exit status. RunReduceCommand is driven through FakeSteps, which records
 * each frame path handed to the reduce step and returns a chosen star count. That lets the printed
 * log, the summary line and the exit status be compared word for word. The reduce tests first
 * write a scratch registry naming the field FIELD, and that name then shows up in the fake write
 * lines.
 */
#include "reducer/run/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "reducer/run/tests/fake_steps.h"
#include "reducer/run/tests/test_field.h"

namespace kestrune {
namespace {
namespace fs = std::filesystem;

// A base folder whose registry holds the field FIELD.
void WriteFieldRegistry(const std::string& base) {
  // ASSERT_TRUE in a void helper only returns from this helper on failure, so the calling test
  // carries on without a registry and fails later on its own checks.
  fs::create_directories(base + "APCs");
  ASSERT_TRUE(kestrune_test::WriteFileBytes(base + "APCs/field.apc", "FIELD  1h 0m 0s   2d 0m 0s\r\n"));
}

// Extraction with >> splits on any run of blanks, so no word ever holds a blank or tab and no
// quoting is possible, much like an argv built without a shell.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(KestruneCommandLine, ReduceArguments) {
  // Both the separate-word form ("--jobs 3") and the '=' form ("--flat=f.fits",
  // "--set=convertToHjd=1") are used here; the "--" makes every later word a frame even when it
  // starts with dashes.
  const ParsedCommandLine p = ParseCommandLine(
      Words("reduce --base /data --jobs 3 --dark d.fits --flat=f.fits --set pixelScale=2.05 --set flipX=0 "
            "--set=convertToHjd=1 a.fits b.zip -- --odd.fits"));
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(p.kind, CommandKind::Reduce);
  EXPECT_EQ(p.reduce.baseFolder, "/data");
  EXPECT_EQ(p.reduce.jobs, 3);
  EXPECT_EQ(ParseCommandLine(Words("reduce a.fits")).reduce.jobs, 0);  // 0: the hardware threads
  EXPECT_EQ(p.reduce.darkFrame, "d.fits");
  EXPECT_EQ(p.reduce.flatField, "f.fits");
  EXPECT_DOUBLE_EQ(p.reduce.settings.identification.pixelScale, 2.05);
  EXPECT_EQ(p.reduce.settings.options.flipX, 0);
  EXPECT_EQ(p.reduce.settings.options.convertToHjd, 1);
  EXPECT_EQ(p.reduce.settings.options.flipY, 0);  // untouched defaults stay
  // Frames keep their command-line order; "--odd.fits" is only a frame because it comes after
  // "--".
  EXPECT_EQ(p.reduce.frames, (std::vector<std::string>{"a.fits", "b.zip", "--odd.fits"}));
}

TEST(KestruneCommandLine, UsageErrors) {
  // Each case pairs a command line with a fragment that must appear in the error text; "--jobs -1"
  // takes "-1" as its value and refuses it as a number, while "--jobs" at the end has no value at
  // all, and --jobs 0 is refused even though 0 is the unset default.
  const std::pair<const char*, const char*> cases[] = {
      {"reduce --set nosuch=1 a.fits", "unknown setting 'nosuch'"},
      {"reduce --set pixelScale=x a.fits", "not a valid value for pixelScale"},
      {"reduce --set flipX=3 a.fits", "0 or 1"},
      {"reduce a.fits --set", "--set needs a value"},
      {"reduce", "at least one FRAME"},
      {"reduce --jobs 0 a.fits", "--jobs: expected a whole number of at least 1, got '0'"},
      {"reduce --jobs=two a.fits", "--jobs: expected a whole number of at least 1, got 'two'"},
      {"reduce --jobs -1 a.fits", "--jobs: expected a whole number"},
      {"reduce a.fits --jobs", "--jobs needs a value"},
      {"reduce --frobnicate a.fits", "unknown option '--frobnicate'"},
      {"create-apc --name X --ra 5:35.3 --dec -5:23 --box 6x4", "needs --mag-limit"},
      {"create-apc --ra 5:35.3 --dec -5:23 --box 6x4 --mag-limit 10", "needs --name"},
      {"create-apc --name X --ra 24:00 --dec 1:0 --box 6x4 --mag-limit 10", "--ra"},
      {"create-apc --name X --ra 5:35.34 --dec 1:0 --box 6x4 --mag-limit 10", "--ra"},
      {"create-apc --name X --ra 5:35 --dec 90:0 --box 6x4 --mag-limit 10", "--dec"},
      {"create-apc --name X --ra 5:35 --dec -0:30 --box 6x4 --mag-limit 10", "--dec"},
      {"create-apc --name X --ra 5:35 --dec 5:0 --box 6 --mag-limit 10", "--box"},
      {"create-apc --name X --ra 5:35 --dec 5:0 --box 6x4 --mag-limit ten", "--mag-limit"},
      {"create-apc --name ../up --ra 5:35 --dec 5:0 --box 6x4 --mag-limit 10", "--name"},
      {"create-apc --name X extra", "unexpected argument 'extra'"},
      {"frobnicate", "unknown command 'frobnicate'"},
      {"--help now", "takes no arguments"},
  };
  // The loop checks that the same message lands in p.error and on the error stream, that nothing
  // is printed to the normal output, and that the status is kExitUsage.
  for (const auto& [line, part] : cases) {
    const ParsedCommandLine p = ParseCommandLine(Words(line));
    EXPECT_NE(p.error.find(part), std::string::npos) << line << " -> '" << p.error << "'";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(p, out, err, nullptr), kExitUsage) << line;
    EXPECT_TRUE(out.str().empty()) << line;
    EXPECT_NE(err.str().find(part), std::string::npos) << line;
  }
}

// Traced: "5:35.3" gives hours 5, minutes 35, tenths 3; "-5:23" puts the sign on decDegrees (-5)
// with minutes 23; "6.5x4" splits at the 'x' into width 6.5 and height 4.
TEST(KestruneCommandLine, CreateApcArguments) {
  const ParsedCommandLine p =
      ParseCommandLine(Words("create-apc --base b --name Orion --ra 5:35.3 --dec -5:23 --box 6.5x4 --mag-limit 10.5"));
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(p.kind, CommandKind::CreateApc);
  const FieldCatalogueRequest& r = p.createApc.request;
  EXPECT_EQ(p.createApc.baseFolder, "b");
  EXPECT_EQ(r.fieldName, "Orion");
  EXPECT_EQ(r.raHours, 5);
  EXPECT_EQ(r.raMinutes, 35);
  EXPECT_EQ(r.raTenths, 3);
  EXPECT_EQ(r.decDegrees, -5);
  EXPECT_EQ(r.decMinutes, 23);
  EXPECT_DOUBLE_EQ(r.boxWidth, 6.5);
  EXPECT_DOUBLE_EQ(r.boxHeight, 4.0);
  EXPECT_DOUBLE_EQ(r.magnitudeLimit, 10.5);
}

// RA takes hours 0 to 23, minutes 0 to 59 and at most one tenths digit after a '.'; a '.' with no
// digit ("5:3.") is refused. Dec takes -89 to +89 degrees; "-0:30" is refused because an int
// decDegrees of -0 is stored as 0 and would lose the sign.
TEST(KestruneCommandLine, CentreTexts) {
  struct Ra {
    const char* text;
    bool ok;
    int h, m, t;
  };
  const Ra ras[] = {{"0:00", true, 0, 0, 0},   {"23:59.9", true, 23, 59, 9}, {"5:35.3", true, 5, 35, 3},
                    {"24:0", false, 0, 0, 0},  {"5:60", false, 0, 0, 0},     {"5", false, 0, 0, 0},
                    {"-1:0", false, 0, 0, 0},  {"5:3.", false, 0, 0, 0},     {"a:b", false, 0, 0, 0}};
  for (const Ra& c : ras) {
    // The starting values match no expected result, so a parse that returned true without writing
    // its outputs would fail the comparison.
    int h = -1, m = -1, t = -1;
    EXPECT_EQ(ParseCentreRa(c.text, h, m, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ((std::vector<int>{h, m, t}), (std::vector<int>{c.h, c.m, c.t})) << c.text;
    }
  }
  struct Dec {
    const char* text;
    bool ok;
    int d, m;
  };
  const Dec decs[] = {{"-5:23", true, -5, 23}, {"+89:59", true, 89, 59}, {"0:30", true, 0, 30},
                      {"-89:0", true, -89, 0}, {"-90:0", false, 0, 0},   {"-0:30", false, 0, 0},
                      {"5:60", false, 0, 0},   {"5", false, 0, 0}};
  for (const Dec& c : decs) {
    int d = 99, m = 99;
    EXPECT_EQ(ParseCentreDec(c.text, d, m), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ((std::vector<int>{d, m}), (std::vector<int>{c.d, c.m})) << c.text;
    }
  }
}

TEST(KestruneCommandLine, WindowAndHelp) {
  // No arguments, or --base alone, opens the window; --base then sets the window's folder and is
  // not an error.
  EXPECT_EQ(ParseCommandLine({}).kind, CommandKind::Window);
  const ParsedCommandLine base = ParseCommandLine({"--base", "/obs"});
  EXPECT_EQ(base.kind, CommandKind::Window);
  EXPECT_EQ(base.windowBaseFolder, "/obs");
  EXPECT_TRUE(base.error.empty());
  std::ostringstream out, err;
  // Help succeeds and prints to the normal output, covering both commands, the --set syntax,
  // setting names such as pixelScale and autoAperture, and an exit-status section.
  EXPECT_EQ(RunCommandLine(ParseCommandLine({"--help"}), out, err, nullptr), kExitSuccess);
  for (const char* part : {"kestrune reduce", "kestrune create-apc", "--set NAME=VALUE", "pixelScale",
                           "autoAperture", "--mag-limit", "Exit status"})
    EXPECT_NE(out.str().find(part), std::string::npos) << part;
}

// "reduce" prints the run's log, then its summary; the status says whether
// every frame gave a PHT file.
TEST(KestruneCommandLine, ReduceCommandPrintsTheLogAndSummary) {
  kestrune_test::ScratchFolder scratch;
  WriteFieldRegistry(scratch.path());
  kestrune_test::FakeSteps fake;
  // Any count below zero makes the fake reduce step return HeaderErrors, so bad.fits gets no write
  // line and no PHT file.
  fake.starCounts = {{"good.fits", 4}, {"bad.fits", -1}};
  ReduceArguments args;
  args.baseFolder = scratch.path();
  args.frames = {"good.fits", "bad.fits"};
  std::ostringstream out;
  // The status is a failure because only one of the two frames gave a PHT file.
  EXPECT_EQ(RunReduceCommand(args, out, nullptr, fake.steps()), kExitFailure);
  const std::string sep = kFrameSeparator;
  // Each frame's block is its path, the reduce line and, if accepted, the write line, closed by
  // the separator; the summary line comes last.
  EXPECT_EQ(kestrune_test::SplitLines(out.str()),
            (std::vector<std::string>{"good.fits", "reduce good.fits -> 4", "write good.fits FIELD 4", sep,
                                      "bad.fits", "reduce bad.fits -> -1", sep,
                                      "Frames reduced: 1 of 2, PHT files written: 1"}))
      << out.str();

  // The APC folder is made when missing.
  kestrune_test::ScratchFolder bare;
  std::ostringstream unused;
  // This run uses the scratch base, which already has its APCs folder; only the run on the bare
  // base shows that a missing APCs folder is made.
  RunReduceCommand(args, unused, nullptr, fake.steps());
  args.baseFolder = bare.path();
  RunReduceCommand(args, unused, nullptr, fake.steps());
  EXPECT_TRUE(fs::is_directory(bare.path() + "APCs"));
  // The base is set back so the next run finds the FIELD registry again.
  args.baseFolder = scratch.path();

  args.frames = {"good.fits"};
  std::ostringstream again;
  // With only the good frame, every frame gives a PHT file, so the status turns to success.
  EXPECT_EQ(RunReduceCommand(args, again, nullptr, fake.steps()), kExitSuccess);
}

TEST(KestruneCommandLine, InterruptSkipsTheRemainingFrames) {
  kestrune_test::ScratchFolder scratch;
  WriteFieldRegistry(scratch.path());
  kestrune_test::FakeSteps fake;
  std::atomic<bool> interrupt{false};
  fake.onReduce = [&](const std::string& path) {
    if (path == "b.fits") interrupt = true;  // Ctrl-C while b is reduced
  };
  ReduceArguments args;
  args.baseFolder = scratch.path();
  args.frames = {"a.fits", "b.fits", "c.fits"};
  // One frame at a time: with more, c may start before b sees the interrupt
  // (the parallel case has its own test in the run loop's tests).
  args.jobs = 1;
  std::ostringstream out;
  // The interrupt is set while b is reduced, so c is never handed to the reduce step and its path
  // is never printed; the run fails because c gives no PHT file, and the summary counts 2 of 3.
  EXPECT_EQ(RunReduceCommand(args, out, &interrupt, fake.steps()), kExitFailure);
  EXPECT_EQ(fake.reducedPaths, (std::vector<std::string>{"a.fits", "b.fits"}));
  EXPECT_EQ(out.str().find("c.fits"), std::string::npos);
  EXPECT_NE(out.str().find("Frames reduced: 2 of 3, PHT files written: 2"), std::string::npos);
}

}  // namespace
}  // namespace kestrune
