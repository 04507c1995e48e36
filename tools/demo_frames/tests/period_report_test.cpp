/*
 * Tests the AoV period report. PeriodRelation names an integer ratio between a found and a known
 * period. ReadPeriodRows parses the AoV results CSV. PeriodReport lists the flagged stars by
 * false-alarm probability and gives one verdict per truth variable. The fixture makes a per-pid
 * temporary folder that Write fills, and TearDown removes the folder after each test.
 */
#include "tools/demo_frames/period_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

// The tolerance 0.001 is relative. For example, 0.6294 / 0.6289216 = 1.00076 is within it, while
// 0.6297 gives 1.00124 and is not. 3.7735 is 6.0000 times the known period, so it reads "six
// times"; 0.45 (ratio 0.716) and 0 match nothing.
TEST(PeriodRelation, NamesTheIntegerRatio) {
  struct Case {
    double found, known;
    const char* relation;
  } cases[] = {
      {0.6289216, 0.6289216, "the period"},
      {0.6294, 0.6289216, "the period"},    // 0.08 %
      {0.6297, 0.6289216, ""},              // 0.12 %
      {0.3144608, 0.6289216, "half of the period"},
      {0.2096405, 0.6289216, "a third of the period"},
      {1.2578432, 0.6289216, "twice the period"},
      {3.7735, 0.6289216, "six times the period"},
      {0.45, 0.6289216, ""},
      {0.0, 0.6289216, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(demo::PeriodRelation(c.found, c.known, 0.001), c.relation) << c.found;
}

class PeriodReportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("demo_periods_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
    return (folder_ / name).string();
  }
  std::filesystem::path folder_;
};

TEST_F(PeriodReportFiles, ListsFlaggedStarsByFapAndJudgesThePlantedPeriods) {
  const std::string path = Write("aov-results.csv",
                                 "name,n,period_d,power,fap,amplitude\r\n"
                                 "230000+520000,60,2.5000000,0.600000,3.000e-02,0.0500\r\n"
                                 "231106+530133,60,0.3144700,0.700000,5.000e-08,0.8600\r\n"
                                 "233000+540000,60,1.7700000,0.900000,1.000e-40,0.3000\r\n"
                                 "233000+540000-2,60,9.0000000,0.100000,9.000e-01,0.0100\r\n");
  std::vector<demo::PeriodRow> rows;
  std::string error;
  // CRLF line endings are accepted, and rows stay in file order.
  ASSERT_TRUE(demo::ReadPeriodRows(path, rows, error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].name, "233000+540000-2");
  EXPECT_EQ(rows[1].points, 60);
  EXPECT_DOUBLE_EQ(rows[1].fap, 5e-8);

  demo::Truth truth;
  truth.variables = {{"RT And", 23 + 11 / 60.0 + 6.5 / 3600, 53 + 1 / 60.0 + 33.0 / 3600, 0.6289216, 9, 10},
                     {"Demo V1", 23.5 + 0.5 / 3600, 54.0 + 0.5 / 3600, 1.7632, 9, 9.3},
                     {"Far", 1.0, 10.0, 1.0, 9, 10}};
  std::vector<demo::FlaggedStar> flagged(3);
  flagged[0].path = "/x/230000+520000-V.dat";
  flagged[1].path = "/x/231106+530133-V.dat";
  flagged[1].truthVariable = 0;
  flagged[2].path = "/x/233000+540000-V.dat";
  flagged[2].truthVariable = 1;
  // The arguments are the flagged stars, the AoV rows, the truth, a 20.0 matching radius and a
  // list limit of 12.
  std::vector<std::string> lines = demo::PeriodReport(flagged, rows, truth, 20.0, 12);
  // The output has one header line, three flagged stars sorted by rising FAP (1e-40, 5e-8, 3e-2)
  // and three truth verdicts. The "-2" row is not listed because no flagged path yields that name.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Periods of the flagged stars (AoV search, most significant first): 3");
  EXPECT_EQ(lines[1].substr(0, 18), "  233000+540000   ");
  EXPECT_NE(lines[1].find("period   1.7700000 d  FAP  1.0e-40  <- Demo V1"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("231106+530133"), std::string::npos);
  EXPECT_NE(lines[3].find("230000+520000"), std::string::npos);
  // 0.31447 * 2 / 0.6289216 = 1.00003, within 0.1 % of half the period.
  EXPECT_EQ(lines[4], "RT And: recovered period 0.3144700 d is half of the period 0.6289216 d, within 0.1 % (FAP 5.0e-08).");
  EXPECT_EQ(lines[5],
            "Demo V1: recovered period 1.7700000 d is NOT within 0.1 % of 1.7632000 d or an integer ratio of it "
            "(FAP 1.0e-40).");
  // No flagged star carries truthVariable 2, so "Far" was not searched.
  EXPECT_EQ(lines[6], "Far was not searched (no star at its position in the database).");

  // A short limit cuts the list.
  lines = demo::PeriodReport(flagged, rows, truth, 20.0, 1);
  // With a limit of 1, one star is listed and the rest are counted in a single line.
  EXPECT_EQ(lines[2], "  ... and 2 more");
}

TEST_F(PeriodReportFiles, RefusesFilesThatAreNotResults) {
  std::vector<demo::PeriodRow> rows;
  std::string error;
  EXPECT_FALSE(demo::ReadPeriodRows((folder_ / "none.csv").string(), rows, error));
  EXPECT_FALSE(demo::ReadPeriodRows(Write("a.csv", "name;n\n"), rows, error));
  EXPECT_NE(error.find("not an AoV results file"), std::string::npos);
  EXPECT_FALSE(demo::ReadPeriodRows(Write("b.csv", "name,n,period_d,power,fap,amplitude\nA,3,x,1,1,1\n"), rows, error));
  EXPECT_NE(error.find("malformed line 2"), std::string::npos);
}

}  // namespace
