/*
 * Runs the command-line front end on temporary files and checks its exit status, its printed text
 * and the files it leaves behind. The fixture writes one PHT file per night into a temporary
 * folder; each test then passes these to `add` under its own home folder, which creates
 * `DBEs/<field>.dbe`, and later commands (`info`, `aov`, `export`) work on that database file.
 * Exit statuses seen here: 0 for success, 1 when a file or star cannot be used, 2 for a bad
 * command or option.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "database/cli/morvane_cli.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::PhtStar;
using testing::PhtText;
using testing::Cli;
using testing::CliRun;
using testing::TempFolder;
using testing::WriteText;

// Twelve nights of a field with three stars; the second star varies with a
// period of 2.7 days, the third is seen only once.
class MorvaneCliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home = (dir / "home").string();
    // Builds 24 nights; the night % 3 term adds 0, 0.05 or 0.1 day, so night 4 falls at 2453000.3
    // + 4.4 + 0.05 = 2453004.75 and the nights are not evenly spaced.
    for (int night = 0; night < 24; ++night) {
      double jd = 2453000.3 + night * 1.1 + 0.05 * (night % 3);
      std::vector<PhtStar> stars = {
          {5.5, -0.25, 11.0, 0.01},  // constant: never flagged
          {6.25, 0.5, 12.0 + 0.5 * std::sin(2 * M_PI * (jd - 2453000.0) / 2.7), 0.01},
      };
      // Only night 5 holds the third star, so it has a single observation against 24 for the other
      // two.
      if (night == 5) stars.push_back({7.0, 1.0, 14.0, 0.05});
      fs::path file = dir / ("n" + std::to_string(night) + ".pht");
      WriteText(file, PhtText("V_CLI", jd, 0.0, 2.0, stars));
      files.push_back(file.string());
    }
  }
  TempFolder dir;
  std::string home;
  std::vector<std::string> files;
};

TEST_F(MorvaneCliRun, AddInfoAovAndExports) {
  std::vector<std::string> add = {"--home", home, "add"};
  add.insert(add.end(), files.begin(), files.end());
  CliRun added = Cli(add);
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string dbe = (fs::path(home) / "DBEs" / "V_CLI.dbe").string();
  ASSERT_TRUE(fs::exists(dbe));

  // Adding a file already in the database is skipped with a message and makes the run end with
  // status 1.
  CliRun again = Cli({"--home", home, "add", files[0]});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("Observation already exists in database. File skipped."), std::string::npos);

  CliRun info = Cli({"info", dbe});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Field: V_CLI\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Observations: 24\n"), std::string::npos);
  EXPECT_NE(info.out.find("Stars: 3\n"), std::string::npos);
  EXPECT_NE(info.out.find("VAR: 0  COM: 2  VIS: 2  TOT: 3\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("1) 053000-001500 11.0000 0.0000 24\n"), std::string::npos) << info.out;

  // `--no-hjd` keeps plain JD in the written light curve; `--max-period 50` sets the longest trial
  // period. The 2.7-day star is expected to be the only one flagged.
  CliRun aov = Cli({"--home", home, "--no-hjd", "aov", "--max-period", "50", dbe});
  ASSERT_EQ(aov.status, 0) << aov.err;
  EXPECT_NE(aov.out.find("VAR: 1  COM: 1  VIS: 2  TOT: 3\n"), std::string::npos) << aov.out;
  EXPECT_NE(aov.out.find("VARIABLE 061500+003000\n"), std::string::npos) << aov.out;
  EXPECT_TRUE(fs::exists(fs::path(home) / "VARIABLES" / "V_CLI" / "061500+003000-V.dat"));
  // The flag was saved.
  info = Cli({"info", dbe});
  EXPECT_NE(info.out.find("2) 061500+003000 12."), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" 24 VARIABLE\n"), std::string::npos) << info.out;

  for (const char* kind : {"list", "pht", "multicolor"}) {
    CliRun exported = Cli({"--home", home, "export", kind, dbe});
    EXPECT_EQ(exported.status, 0) << kind << exported.err;
  }
  EXPECT_TRUE(fs::exists(fs::path(home) / "VARIABLES" / "V_CLI-list.dat"));
  EXPECT_TRUE(fs::exists(fs::path(home) / "VARIABLES" / "V_CLI-list.pht"));
  EXPECT_TRUE(fs::exists(fs::path(home) / "VARIABLES" / "V_CLI-MULTI.dat"));
  // The light curve export takes a star name; a name not in the database gives status 1.
  CliRun curve = Cli({"--home", home, "export", "lightcurve", dbe, "061500+003000"});
  EXPECT_EQ(curve.status, 0) << curve.err;
  EXPECT_TRUE(fs::exists(fs::path(home) / "VARIABLES" / "061500+003000-V.dat"));
  CliRun unknown = Cli({"--home", home, "export", "lightcurve", dbe, "000000+000000"});
  EXPECT_EQ(unknown.status, 1);
}

TEST_F(MorvaneCliRun, NoSaveLeavesTheFileAlone) {
  ASSERT_EQ(Cli({"--home", home, "add", files[0], files[1], files[2]}).status, 0);
  const fs::path dbe = fs::path(home) / "DBEs" / "V_CLI.dbe";
  std::string before = testing::ReadText(dbe);
  // `--min-points 0` lets a database with only three observations per star still be searched,
  // while `--no-save` must leave its bytes unchanged.
  CliRun aov = Cli({"--home", home, "aov", "--no-save", "--min-points", "0", dbe.string()});
  EXPECT_EQ(aov.status, 0) << aov.err;
  EXPECT_EQ(testing::ReadText(dbe), before);
}

// A PHT file with an implausible time is refused with a message naming it,
// also when the same file comes twice (a NaN time never equals itself, so
// no duplicate test could catch it); the good file beside them is added once.
TEST(MorvaneCli, ImplausibleObservationTimesAreRefused) {
  TempFolder dir;
  const std::string home = (dir / "home").string();
  const std::vector<PhtStar> stars = {{5.5, -0.25, 11.0, 0.01}};
  const std::pair<const char*, double> bad[] = {{"zero.pht", 0.0}, {"nan.pht", std::nan("")}};
  std::vector<std::string> args = {"--home", home, "add"};
  for (const auto& [name, jd] : bad) {
    WriteText(dir / name, PhtText("V_CLI", jd, 0.0, 2.0, stars));
    args.push_back((dir / name).string());
  }
  // nan.pht is passed twice, after zero.pht.
  args.push_back((dir / "nan.pht").string());
  WriteText(dir / "good.pht", PhtText("V_CLI", 2453000.3, 0.0, 2.0, stars));
  args.push_back((dir / "good.pht").string());
  const CliRun added = Cli(args);
  // Status is 1 because of the refused files, even though good.pht was still added.
  EXPECT_EQ(added.status, 1);
  const std::string said = added.out + added.err;
  for (const auto& [name, jd] : bad) {
    EXPECT_NE(said.find("The file '" + (dir / name).string() + "' is not a valid PHT file: the JD "),
              std::string::npos)
        << said;
  }
  EXPECT_NE(said.find("is not a plausible observation time"), std::string::npos) << said;
  const CliRun info = Cli({"info", (fs::path(home) / "DBEs" / "V_CLI.dbe").string()});
  // Only good.pht reached the database.
  EXPECT_NE(info.out.find("Observations: 1\n"), std::string::npos) << info.out;
}

TEST(MorvaneCli, UsageAndErrors) {
  CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("morvane [--home DIR] [--no-hjd] add PHT..."), std::string::npos);
  // No arguments at all is not an error: status 0, like `--help`.
  EXPECT_EQ(Cli({}).status, 0);
  EXPECT_EQ(Cli({"frobnicate"}).status, 2);
  // A non-numeric `--harmonics` value is a usage error (2), found before the named database is
  // opened.
  EXPECT_EQ(Cli({"aov", "--harmonics", "x", "a.dbe"}).status, 2);
  EXPECT_EQ(Cli({"export", "nothing", "a.dbe"}).status, 2);
  TempFolder dir;
  // A missing database file fails at load time with status 1 and a message on the error stream.
  CliRun missing = Cli({"info", (dir / "none.dbe").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Could not open database file for loading"), std::string::npos);
}

}  // namespace
}  // namespace morvane
