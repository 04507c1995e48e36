/*
 * Tests two things. ParseStarName reads the 13-character hhmmss±ddmmss star names into RA in hours
 * and Dec in degrees. ReadFlaggedStars scans a folder of "<name>-V.dat" light curves and matches
 * each to a truth variable within a given radius.
 */
#include "tools/demo_frames/flagged_stars.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

// The sign applies to the whole Dec, so "-001500" is -0.25 deg. Any sign character other than + or
// -, a non-digit, or a short string is rejected.
TEST(ParseStarName, ReadsTheThirteenCharacterName) {
  struct Case {
    const char* name;
    bool ok;
    double ra, dec;
  } cases[] = {
      {"231106+530133", true, 23 + 11 / 60.0 + 6 / 3600.0, 53 + 1 / 60.0 + 33 / 3600.0},
      {"053000-001500", true, 5.5, -0.25},
      {"000000+000000", true, 0.0, 0.0},
      {"231106*530133", false, 0, 0},
      {"2311a6+530133", false, 0, 0},
      {"231106+5301", false, 0, 0},
  };
  for (const Case& c : cases) {
    double ra = -1, dec = -1;
    ASSERT_EQ(demo::ParseStarName(c.name, ra, dec), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_NEAR(ra, c.ra, 1e-12) << c.name;
    EXPECT_NEAR(dec, c.dec, 1e-12) << c.name;
  }
}

TEST(ReadFlaggedStars, MatchesLightCurvesToPlantedVariables) {
  // The pid in the folder name keeps concurrent test runs apart.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("demo_flagged_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // RT And at 23h11m06.50s +53d01m33.0s: its name truncates to 231106+530133.
  std::ofstream(folder / "231106+530133-V.dat") << "2460564.453391     0.123000     0.004000 \n"
                                                 << "2460565.453391     0.983000     0.006000 \n"
                                                 << "2460566.453391     0.300000     0.005000 \n";
  std::ofstream(folder / "230000+520000-V.dat") << "2460564.5 0.5 0.01\n";
  std::ofstream(folder / "notes.txt") << "not a light curve\n";
  // Only "<13-character name>-V.dat" files count. The .txt file is skipped, and so is a .dat file
  // whose name does not parse.
  std::ofstream(folder / "readme.dat") << "wrong name\n";
  demo::Truth truth;
  truth.variables = {{"RT And", 23 + 11 / 60.0 + 6.5 / 3600, 53 + 1 / 60.0 + 33.0 / 3600, 0.63, 9, 10},
                     {"Far", 23.5, 52.0, 1.0, 9, 10}};
  std::vector<demo::FlaggedStar> stars;
  std::string error;
  // The 20.0 is the matching radius. RT And's 6.5 s of RA, truncated to 06 in the name, is only
  // about 0.5 * 15 * cos 53 deg, or about 4.5 arcsec, away, so it matches. "Far" has no file near
  // it.
  ASSERT_TRUE(demo::ReadFlaggedStars(folder.string(), truth, 20.0, stars, error)) << error;
  ASSERT_EQ(stars.size(), 2u);
  // Results come back sorted by name, and an unmatched star gets truthVariable -1.
  EXPECT_EQ(stars[0].name, "230000+520000");
  EXPECT_EQ(stars[0].truthVariable, -1);
  EXPECT_EQ(stars[0].points, 1);
  EXPECT_EQ(stars[1].name, "231106+530133");
  EXPECT_EQ(stars[1].truthVariable, 0);
  EXPECT_EQ(stars[1].points, 3);
  // The range is the faintest minus the brightest value: 0.983 - 0.123 = 0.86.
  EXPECT_NEAR(stars[1].faintest - stars[1].brightest, 0.86, 1e-9);
  std::filesystem::remove_all(folder);
  // Reading a folder that no longer exists fails.
  EXPECT_FALSE(demo::ReadFlaggedStars(folder.string(), truth, 20.0, stars, error));
}

}  // namespace
