/*
 * Checks the text parsers for float, 32-bit int and double values, and the setting assignment that
 * turns a NAME=VALUE string into a change of one field in SettingsRecords. Table tests give each
 * parser accepted and refused text and check that a refusal leaves the output variable as it was.
 * The assignment tests check that every settable name reaches exactly one field, that each kind of
 * refusal gives its own error text and leaves the default records unchanged, and that the rotation
 * trial count stays at or below kMaxRotationTrials.
 */
#include "reducer/run/setting_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "reducer/astrometry/solve_astrometry.h"

namespace kestrune {
namespace {

TEST(KestruneNumberText, FloatTable) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // Accepted text may carry surrounding spaces, a sign or an exponent; text left after the number,
  // a comma, a doubled sign, two numbers, blank text and the words inf and nan are all refused.
  const Case cases[] = {
      {"3.0", true, 3.0f},    {" 13.8 ", true, 13.8f}, {"-0.5", true, -0.5f}, {"+2", true, 2.0f},
      {"1e3", true, 1000.0f}, {"56000", true, 56000.0f}, {"", false, 0},       {"   ", false, 0},
      {"abc", false, 0},      {"3.0x", false, 0},      {"3,5", false, 0},      {"inf", false, 0},
      {"nan", false, 0},      {"--1", false, 0},       {"+-1", false, 0},      {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at 42 so that a refused parse can be seen to leave the output untouched.
    float out = 42.0f;
    EXPECT_EQ(ParseFloatText(c.text, out), c.ok) << c.text;
    EXPECT_FLOAT_EQ(out, c.ok ? c.value : 42.0f) << c.text;
  }
}

TEST(KestruneNumberText, IntTable) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // 2147483647 is the largest int32_t and is taken, while 2147483648 is one more and refused; a
  // decimal point or an exponent is refused even when the value is whole.
  const Case cases[] = {
      {"6", true, 6},   {" 10", true, 10}, {"-3", true, -3},       {"+7", true, 7},
      {"6.0", false, 0}, {"6x", false, 0}, {"", false, 0},         {"2147483648", false, 0},
      {"1e2", false, 0}, {"abc", false, 0}, {"2147483647", true, 2147483647},
  };
  for (const Case& c : cases) {
    int32_t out = 99;
    EXPECT_EQ(ParseIntText(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 99) << c.text;
  }
}

TEST(KestruneNumberText, DoubleKeepsFullPrecision) {
  double out = 0;
  // Thirteen significant digits are more than a float keeps, so the comparison holds only if the
  // parser keeps double precision.
  ASSERT_TRUE(ParseDoubleText("2.0512345678901", out));
  EXPECT_DOUBLE_EQ(out, 2.0512345678901);
}

// Every settable name reaches its own field and no other.
TEST(KestruneAssignSetting, EveryNameSetsItsField) {
  struct Case {
    const char* name;
    const char* value;
    // Returns true when the records' own field holds the value that this case assigned.
    std::function<bool(const SettingsRecords&)> check;
  };
  const Case cases[] = {
      {"fixedAperture", "4.5", [](const SettingsRecords& r) { return r.photometry.fixedAperture == 4.5f; }},
      {"apertureFactor", "2.5", [](const SettingsRecords& r) { return r.photometry.apertureFactor == 2.5f; }},
      {"psfFitRadius", "8", [](const SettingsRecords& r) { return r.photometry.psfFitRadius == 8; }},
      {"detectionThreshold", "7.5",
       [](const SettingsRecords& r) { return r.photometry.detectionThreshold == 7.5f; }},
      {"innerSkyRadius", "7.0", [](const SettingsRecords& r) { return r.photometry.innerSkyRadius == 7.0f; }},
      {"outerSkyRadius", "12.0", [](const SettingsRecords& r) { return r.photometry.outerSkyRadius == 12.0f; }},
      {"minFwhm", "1.5", [](const SettingsRecords& r) { return r.photometry.minFwhm == 1.5f; }},
      {"maxFwhm", "5.5", [](const SettingsRecords& r) { return r.photometry.maxFwhm == 5.5f; }},
      {"expectedFwhm", "3.25", [](const SettingsRecords& r) { return r.photometry.expectedFwhm == 3.25f; }},
      {"saturationLevel", "60000", [](const SettingsRecords& r) { return r.photometry.saturationLevel == 60000.0f; }},
      {"gain", "2.3", [](const SettingsRecords& r) { return r.photometry.gain == 2.3f; }},
      {"readNoise", "9.5", [](const SettingsRecords& r) { return r.photometry.readNoise == 9.5f; }},
      {"pixelScale", "2.05", [](const SettingsRecords& r) { return r.identification.pixelScale == 2.05; }},
      {"rotationStep", "0.25", [](const SettingsRecords& r) { return r.identification.rotationStep == 0.25f; }},
      {"rotationRange", "5", [](const SettingsRecords& r) { return r.identification.rotationRange == 5.0f; }},
      {"calibrationBoxSize", "2.5",
       [](const SettingsRecords& r) { return r.identification.calibrationBoxSize == 2.5f; }},
      {"crossIdRadius", "3.5", [](const SettingsRecords& r) { return r.identification.crossIdRadius == 3.5f; }},
      {"minCatalogStars", "12", [](const SettingsRecords& r) { return r.identification.minCatalogStars == 12; }},
      {"minCommonStars", "11", [](const SettingsRecords& r) { return r.identification.minCommonStars == 11; }},
      {"maxError", "0.75", [](const SettingsRecords& r) { return r.identification.maxError == 0.75f; }},
      {"flipX", "0", [](const SettingsRecords& r) { return r.options.flipX == 0; }},
      {"flipY", "1", [](const SettingsRecords& r) { return r.options.flipY == 1; }},
      {"nameByImage", "1", [](const SettingsRecords& r) { return r.options.nameByImage == 1; }},
      {"writeXyDat", "1", [](const SettingsRecords& r) { return r.options.writeXyDat == 1; }},
      {"convertToHjd", "1", [](const SettingsRecords& r) { return r.options.convertToHjd == 1; }},
      {"autoAperture", "0", [](const SettingsRecords& r) { return r.options.autoAperture == 0; }},
      {"exactAperture", "1", [](const SettingsRecords& r) { return r.options.exactAperture == 1; }},
  };
  // The table must have one case per name that SettableNames lists, so a setting added without a
  // case fails here.
  ASSERT_EQ(std::size(cases), SettableNames().size());
  for (const Case& c : cases) {
    // Fresh records for each case, so only this case's assignment has been applied when every
    // check runs.
    SettingsRecords records;
    std::string error;
    ASSERT_TRUE(AssignSetting(c.name, c.value, records, error)) << c.name << ": " << error;
    // Each case's value differs from the default, so every other case's
    // check must still fail: the assignment touched exactly one field.
    for (const Case& other : cases)
      EXPECT_EQ(other.check(records), &other == &c) << "set " << c.name << ", looked at " << other.name;
  }
}

TEST(KestruneAssignSetting, RefusalsLeaveRecordsUnchanged) {
  struct Case {
    const char* assignment;
    const char* errorPart;
  };
  // Each assignment is refused for one reason, and the error must contain the given part; a name
  // outside the settable list, such as running, is reported as unknown.
  const Case cases[] = {
      {"pixelScal=2.0", "unknown setting 'pixelScal'"},
      {"running=1", "unknown setting 'running'"},
      {"pixelScale=abc", "not a valid value for pixelScale"},
      {"pixelScale=", "not a valid value"},
      {"psfFitRadius=6.5", "expected a whole number"},
      {"flipX=2", "expected 0 or 1"},
      {"flipX=yes", "expected 0 or 1"},
      {"pixelScale", "expected NAME=VALUE"},
      {"=3", "expected NAME=VALUE"},
      // More rotation trials than a solution could ever make.
      {"rotationStep=1e-30", "would need more than 10000 rotation trials"},
      {"rotationStep=0.0019", "would need more than 10000 rotation trials"},
      {"rotationRange=1e30", "would need more than 10000 rotation trials"},
  };
  for (const Case& c : cases) {
    SettingsRecords records;
    std::string error;
    EXPECT_FALSE(AssignSettingText(c.assignment, records, error)) << c.assignment;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.assignment << " -> " << error;
    // Fresh records hold these defaults, so each equality shows that the refused assignment
    // changed nothing. With the default range of 20, a step of 0.0019 is refused here while 0.002
    // is taken below, so the trial limit falls between those two steps.
    EXPECT_EQ(records.identification.pixelScale, 13.8);
    EXPECT_EQ(records.photometry.psfFitRadius, 6);
    EXPECT_EQ(records.options.flipX, 1);
    EXPECT_EQ(records.identification.rotationStep, 0.1f) << c.assignment;
    EXPECT_EQ(records.identification.rotationRange, 20.0f) << c.assignment;
  }
}

// The trial count stays bounded however the settings got there, and the
// finest step the command line takes is still accepted.
TEST(KestruneAssignSetting, RotationTrialsAreCapped) {
  SettingsRecords records;
  std::string error;
  // 0.002 is accepted, and the trial count it gives with the default range stays within the cap.
  EXPECT_TRUE(AssignSettingText("rotationStep=0.002", records, error)) << error;
  EXPECT_LE(TrialCount(records.identification.rotationRange, records.identification.rotationStep),
            kMaxRotationTrials);
  // TrialCount clamps by itself. A step of 1e-30, or a range near the float maximum, would be
  // refused by the assignment, yet each still gives exactly kMaxRotationTrials.
  EXPECT_EQ(TrialCount(20.0f, 1e-30f), kMaxRotationTrials);
  EXPECT_EQ(TrialCount(3e38f, 1e-30f), kMaxRotationTrials);
}

TEST(KestruneAssignSetting, ValueMayHoldAnEqualsSignOnlyAfterTheName) {
  SettingsRecords records;
  std::string error;
  // Only the first '=' separates the name, so the value 0.5=1 is not a number and the assignment
  // is refused.
  EXPECT_FALSE(AssignSettingText("maxError=0.5=1", records, error));
  // 0.4 is the default maxError, left as it was.
  EXPECT_FLOAT_EQ(records.identification.maxError, 0.4f);
}

}  // namespace
}  // namespace kestrune
