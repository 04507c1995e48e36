// What the AoV search keeps and writes besides the flags: per-star results,
// the results file, the periodogram curve, name collisions, cancelling, and
// the --max-fap condition on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "database/core/aov_results_file.h"
#include "database/core/aov_search.h"
#include "database/core/dbe_file.h"
#include "database/core/exports.h"
#include "database/cli/morvane_cli.h"
#include "tools/demo_frames/observing_plan.h"
#include "database/core/star_file_names.h"
#include "database/core/star_statistics.h"
#include "database/tests/test_support.h"
#include "common/text_format.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::MakeDatabase;
using testing::ReadText;
using testing::RecordingSink;
using testing::StarFixture;
using testing::Cli;
using testing::CliRun;
using testing::TempFolder;

// 24 observations; star 0 constant with noise, star 1 a 2.7-day sinusoid.
PhotometryDatabase TwoStarDatabase() {
  // The seeded noise makes the statistics, and so the written file, the same on each run.
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<double> times;
  // About 1.1 d steps with an offset of 0.05 × (o mod 3), so the sampling is not exactly periodic.
  for (int o = 0; o < 24; ++o) times.push_back(3000.3 + o * 1.1 + 0.05 * (o % 3));
  StarFixture steady{5.5, -0.25, {}}, variable{6.25, 0.5, {}};
  for (int o = 0; o < 24; ++o) {
    steady.cells.push_back({o, static_cast<float>(11.0 + noise(rng))});
    variable.cells.push_back({o, static_cast<float>(12.0 + 0.5 * std::sin(2 * M_PI * times[o] / 2.7) + noise(rng))});
  }
  return MakeDatabase("V_RES", times, {steady, variable});
}

TEST(MorvaneAovResults, KeepsEachStarsResultAndWritesTheResultsFile) {
  TempFolder dir;
  PhotometryDatabase db = TwoStarDatabase();
  DatabaseSettings settings;
  // Twelve of the 24 cells are needed, so both stars are shown and searched.
  settings.minDataPoints = 12;
  settings.exportHjd = false;
  RecordingSink sink;
  AovOptions options;
  options.maxPeriod = 50.0;
  AovRunResult run = RunAoVSearch(db, settings, options, dir.path(), sink);
  ASSERT_TRUE(run.ran);
  ASSERT_EQ(run.results.size(), 2u);
  // 5.5 h is 05:30:00 and -0.25° is -00:15:00; 6.25 h is 06:15:00 and 0.5° is +00:30:00.
  ASSERT_EQ(run.names, (std::vector<std::string>{"053000-001500", "061500+003000"}));
  EXPECT_EQ(run.renamedStars, 0);

  const AovStarResult* variable = FindAovResult(run, 1);
  ASSERT_NE(variable, nullptr);
  // Star 7 does not exist, so no result is found for it.
  EXPECT_EQ(FindAovResult(run, 7), nullptr);
  EXPECT_EQ(variable->star, 1);
  EXPECT_EQ(variable->n, 24);
  EXPECT_NEAR(variable->bestPeriod, 2.7, 0.01 * 2.7);
  EXPECT_LT(variable->fap, 1e-4);
  EXPECT_TRUE(variable->variable);
  EXPECT_EQ(variable->power, run.powers[1]);
  float lo = 99, hi = -99;
  // Star 0 owns cells 0..23, so star 1's cells are 24..47. The amplitude must equal their full
  // range.
  for (int c = 24; c < 48; ++c) lo = std::min(lo, db.cells[c].mag), hi = std::max(hi, db.cells[c].mag);
  EXPECT_NEAR(variable->amplitude, hi - lo, 1e-12);
  // The steady star's best statistic is noise.
  EXPECT_GT(run.results[0].fap, 0.05);

  // The file: the header, then one row per searched star in index order.
  ASSERT_EQ(run.resultsFile, dir.path() / "V_RES" / "aov-results.csv");
  std::string text = ReadText(run.resultsFile);
  // The header is the first line, ending in CR LF.
  ASSERT_EQ(text.substr(0, text.find("\r\n")), "name,n,period_d,power,fap,amplitude");
  std::istringstream lines(text);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first.substr(0, 17), "053000-001500,24,");
  // getline splits at LF only, so the row keeps its CR; the expected text ends with \r for that
  // reason.
  const std::string want = tellwyn::FormatC("061500+003000,24,%.7f,%.6f,%.3e,%.4f\r", variable->bestPeriod,
                                            variable->power, variable->fap, variable->amplitude);
  EXPECT_EQ(second, want);

  std::vector<AovResultRow> rows;
  ASSERT_EQ(ReadAovResults(run.resultsFile, rows), AovResultsStatus::kOk);
  ASSERT_EQ(rows.size(), 2u);
  const AovResultRow* row = FindAovResultRow(rows, "061500+003000");
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(row->period, variable->bestPeriod, 1e-7);
  // The FAP is written with three decimals in exponent form, so reading it back agrees only to
  // about one part in a thousand.
  EXPECT_NEAR(row->fap, variable->fap, 1e-3 * variable->fap);
}

TEST(MorvaneAovResults, ReaderRefusesDamagedFiles) {
  TempFolder dir;
  struct Case {
    const char* text;
    AovResultsStatus status;
    int line;
  };
  for (Case c : {Case{"name,n,period_d,power,fap,amplitude\nA,3,1.5,0.7,0.01,0.2\n", AovResultsStatus::kOk, 0},
                 Case{"name,n,period_d,power,fap,amplitude\r\n", AovResultsStatus::kOk, 0},
                 Case{"", AovResultsStatus::kBadHeader, 0},
                 Case{"name;n;period\nA;3;1.5\n", AovResultsStatus::kBadHeader, 0},
                 Case{"name,n,period_d,power,fap,amplitude\nA,3,1.5,0.7,0.01\n", AovResultsStatus::kBadRow, 2},
                 Case{"name,n,period_d,power,fap,amplitude\nA,3,1.5,0.7,0.01,0.2\nB,x,1,1,1,1\n",
                      AovResultsStatus::kBadRow, 3},
                 Case{"name,n,period_d,power,fap,amplitude\nA,3,1.5,0.7,1.5,0.2\n", AovResultsStatus::kBadRow, 2},
                 Case{"name,n,period_d,power,fap,amplitude\nA,3,1,5,0.7,0.01,0.2\n", AovResultsStatus::kBadRow, 2}}) {
    fs::path path = dir / "r.csv";
    testing::WriteText(path, c.text);
    std::vector<AovResultRow> rows;
    int line = 0;
    EXPECT_EQ(ReadAovResults(path, rows, &line), c.status) << c.text;
    if (c.status == AovResultsStatus::kBadRow) {
      EXPECT_EQ(line, c.line) << c.text;
      EXPECT_TRUE(rows.empty());
      EXPECT_NE(AovResultsMessage(c.status, path, line).find("line " + std::to_string(c.line)), std::string::npos);
    }
  }
  std::vector<AovResultRow> rows;
  EXPECT_EQ(ReadAovResults(dir / "none.csv", rows), AovResultsStatus::kMissing);
}

TEST(MorvaneAovResults, PeriodogramCurveIsTheSearchsGrid) {
  PhotometryDatabase db = TwoStarDatabase();
  DatabaseSettings settings;
  AovOptions options;
  options.maxPeriod = 50.0;
  AovPeriodogramCurve curve = ComputeAovPeriodogram(db, settings, 1, options);
  // 24 is the index of star 1's first cell, as 20 × k is for star k further below.
  const AovSeries series = BuildAovSeries(db, 1, 24, 0.0f);
  const double span = series.t.back() - series.t.front();
  // The frequency step is the accuracy divided by the time span of the series.
  const double step = options.accuracy / span;
  // The grid runs from 0.02 = 1 / maxPeriod and stops short of 10, so its size is (10 - 0.02) /
  // step truncated.
  ASSERT_EQ(curve.frequency.size(), static_cast<size_t>((10.0 - 0.02) / step));
  ASSERT_EQ(curve.statistic.size(), curve.frequency.size());
  EXPECT_DOUBLE_EQ(curve.frequency.front(), 0.02);
  EXPECT_NEAR(curve.frequency[1] - curve.frequency[0], step, 1e-12);
  // Each value is the statistic at its frequency.
  std::vector<double> s, r;
  // The inputs are rebuilt here: times measured from the first one, magnitudes less their
  // unweighted mean, and total is the weighted sum of squared residuals.
  double mean = 0.0, total = 0.0;
  for (double m : series.m) mean += m / series.m.size();
  for (size_t i = 0; i < series.t.size(); ++i) {
    s.push_back(series.t[i] - series.t.front());
    r.push_back(series.m[i] - mean);
    total += series.w[i] * r.back() * r.back();
  }
  // Samples at both ends and two interior points, compared with a direct call at the angular
  // frequency 2πf.
  for (size_t i : {size_t(0), size_t(7), size_t(130), curve.frequency.size() - 1})
    EXPECT_NEAR(curve.statistic[i],
                AovStatistic(2 * M_PI * curve.frequency[i], r.data(), s.data(), series.w.data(), 24, 5, total), 1e-9);
  // The search's summary agrees with the curve.
  AovStarResult result = SearchAovSeries(series, options);
  auto top = std::max_element(curve.statistic.begin(), curve.statistic.end());
  auto bottom = std::min_element(curve.statistic.begin(), curve.statistic.end());
  // The best statistic is the curve's maximum, and the power is the maximum minus the minimum.
  EXPECT_EQ(result.bestStatistic, *top);
  EXPECT_EQ(result.power, *top - *bottom);
  EXPECT_NEAR(result.peakFrequency, curve.frequency[top - curve.statistic.begin()], step);
  // Outside the database, or too short a series: no curve.
  EXPECT_TRUE(ComputeAovPeriodogram(db, settings, 5, options).frequency.empty());
  // A 60-day minimum period is above both the 50-day maximum and the series' span of about 25
  // days.
  options.minPeriod = 60.0;
  EXPECT_TRUE(ComputeAovPeriodogram(db, settings, 1, options).statistic.empty());
}

// Three variable stars within the same second of RA and arcsecond of Dec,
// and one elsewhere: the second and third get -2 and -3, the run says so
// once, and no light curve overwrites another.
TEST(MorvaneAovResults, StarsSharingANameGetNumberedFiles) {
  TempFolder dir;
  std::vector<double> times;
  for (int o = 0; o < 30; ++o) times.push_back(3000.0 + o * 0.9 + 0.1 * (o % 4));
  std::vector<StarFixture> stars;
  // 0.2 / 3600 h is 0.2 s of RA, which puts the base at 05:30:00.2.
  const double base = 5.5 + 0.2 / 3600;  // 05:30:00.2
  for (int k = 0; k < 4; ++k) {
    // Stars 0, 1 and 3 lie within a fraction of a second of the base at +20°, so they share a
    // name; star 2 sits at 07:00:00, +01:00:00.
    StarFixture s{k == 2 ? 7.0 : base + k * 0.1 / 3600 / 15, k == 2 ? 1.0 : 20.0, {}};
    for (int o = 0; o < 30; ++o)
      s.cells.push_back({o, static_cast<float>(10 + k + 0.4 * std::sin(2 * M_PI * times[o] / (1.3 + 0.7 * k)))});
    stars.push_back(s);
  }
  PhotometryDatabase db = MakeDatabase("V_SAME", times, stars);
  ASSERT_EQ(FormatStarName(db.stars[0]), FormatStarName(db.stars[3]));
  StarFileNames names = MakeStarFileNames(db, {0, 1, 2, 3});
  // Star 3 gets -3 because it is the third use of its name; star 2 between them has a different
  // name.
  EXPECT_EQ(names.names, (std::vector<std::string>{"053000+200000", "053000+200000-2", "070000+010000",
                                                   "053000+200000-3"}));
  EXPECT_EQ(names.renamed, 2);

  DatabaseSettings settings;
  settings.minDataPoints = 10;
  settings.exportHjd = false;
  RecordingSink sink;
  AovOptions options;
  options.maxPeriod = 20.0;
  AovRunResult run = RunAoVSearch(db, settings, options, dir.path(), sink);
  ASSERT_EQ(run.variables.size(), 4u);
  EXPECT_EQ(run.renamedStars, 2);
  int said = 0;
  for (const auto& m : sink.messages) said += m.text.find("earlier star") != std::string::npos;
  EXPECT_EQ(said, 1);
  // The renaming is reported once for the whole run, not once per star.
  EXPECT_TRUE(sink.HasMessage(kMessageCaption, "2 stars have the name of an earlier star"));
  // Each file holds its own star: the first magnitude tells them apart.
  for (auto [file, star] : {std::pair<const char*, int>{"053000+200000-V.dat", 0},
                            {"053000+200000-2-V.dat", 1},
                            {"053000+200000-3-V.dat", 3}}) {
    std::string text = ReadText(dir.path() / "V_SAME" / file);
    ASSERT_FALSE(text.empty()) << file;
    // Characters 14 to 25 of each file are read as its first magnitude; star k's first cell is 30
    // × k.
    EXPECT_NEAR(std::stod(text.substr(14, 12)), db.cells[30 * star].mag, 1e-5) << file;
  }
  std::string csv = ReadText(run.resultsFile);
  EXPECT_NE(csv.find("\r\n053000+200000-2,30,"), std::string::npos);
  EXPECT_NE(csv.find("\r\n053000+200000-3,30,"), std::string::npos);
  // StarFileName recomputes the shown list and so gives star 3 the same suffix the search used.
  EXPECT_EQ(StarFileName(db, settings.minDataPoints, 3), "053000+200000-3");
  // Read back, each star finds its own row.
  std::vector<AovResultRow> rows;
  ASSERT_EQ(ReadAovResults(run.resultsFile, rows), AovResultsStatus::kOk);
  std::vector<const AovResultRow*> matched = MatchAovResultRows(db, settings.minDataPoints, rows);
  ASSERT_EQ(matched.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(matched[k], nullptr) << k;
    EXPECT_EQ(matched[k]->name, names.names[k]);
    EXPECT_NEAR(matched[k]->period, run.results[k].bestPeriod, 1e-6);
  }
  // A star the search did not cover (hidden now) has no row.
  EXPECT_EQ(MatchAovResultRows(db, 31, rows)[0], nullptr);

  // "Save light curve" of the second star keeps the first star's file.
  RecordingSink exportSink;
  fs::create_directory(dir / "exports");
  ASSERT_TRUE(ExportLightCurve(db, 0, settings, dir / "exports", exportSink));
  // Exporting star 1 alone still numbers it among the shown stars, so it writes the -2 file and
  // reports one renamed star.
  ASSERT_TRUE(ExportLightCurve(db, 1, settings, dir / "exports", exportSink));
  EXPECT_TRUE(fs::exists(dir / "exports" / "053000+200000-V.dat"));
  EXPECT_TRUE(fs::exists(dir / "exports" / "053000+200000-2-V.dat"));
  EXPECT_TRUE(exportSink.HasMessage(kMessageCaption, "1 star has the name of an earlier star"));
}

class CancellingSink : public RecordingSink {
 public:
  // Cancel is requested from the first check, so no star is searched.
  bool CancelRequested() override { return true; }
};

TEST(MorvaneAovResults, CancelledSearchChangesNothing) {
  TempFolder dir;
  PhotometryDatabase db = TwoStarDatabase();
  // Star 0 is flagged and star 1 is not beforehand; the cancel must keep both flags.
  db.stars[0].variable = 1;
  DatabaseSettings settings;
  settings.minDataPoints = 12;
  CancellingSink sink;
  AovRunResult run = RunAoVSearch(db, settings, AovOptions(), dir.path(), sink);
  EXPECT_TRUE(run.cancelled);
  EXPECT_TRUE(run.results.empty());
  EXPECT_TRUE(run.variables.empty());
  EXPECT_EQ(db.stars[0].variable, 1);
  EXPECT_EQ(db.stars[1].variable, 0);
  EXPECT_TRUE(fs::is_empty(dir.path() / "V_RES"));
  EXPECT_EQ(sink.titles.back(), "Morvane");
}

// A 20-frame database with the demo's sampling: 300 constant stars with
// noise and one 1.76-day pulsator. The default flags every star whose power
// exceeds 0.5, which for 20 points is most of the noise; --max-fap 0.01
// keeps the pulsator and at most a handful of others.
TEST(MorvaneAovMaxFap, FlagsOnlySignificantStarsOfATwentyFrameDatabase) {
  TempFolder dir;
  demo::ObservingPlanRequest plan;
  plan.frames = 20;
  std::vector<double> times;
  // The demo plan's mid-exposure JDs, less 2450000 as the database stores them.
  for (const demo::PlannedFrame& f : demo::PlanObservations(plan)) times.push_back(f.midJd - 2450000.0);
  std::mt19937 rng(12);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<StarFixture> stars;
  for (int k = 0; k < 301; ++k) {
    StarFixture s{22.0 + k * 0.001, 50.0 + 0.01 * (k % 17), {}};
    for (int o = 0; o < 20; ++o) {
      double m = 11.0 + 0.01 * noise(rng);
      // Only star 150 carries a 0.3 mag sinusoid; every other star is noise of 0.01 mag.
      if (k == 150) m += 0.3 * std::sin(2 * M_PI * times[o] / 1.7632);
      s.cells.push_back({o, static_cast<float>(m)});
    }
    stars.push_back(s);
  }
  PhotometryDatabase db = MakeDatabase("V_TWENTY", times, stars);
  const fs::path dbe = dir / "twenty.dbe";
  RecordingSink sink;
  DatabaseSettings settings;
  ASSERT_TRUE(SaveDatabase(dbe, db, settings, sink));
  const std::string home = (dir / "home").string();

  // Which stars the flag rule alone picks, computed star by star.
  std::vector<std::string> byPower;
  for (int k = 0; k < 301; ++k) {
    // Star k's cells start at 20 × k, since every star has 20.
    AovSeries s = BuildAovSeries(db, k, 20 * k, 0.0f);
    // The power that the default rule compares with 0.5, computed star by star in index order.
    if (AovPeriodogram(10.0, 0.002, s.t.data(), s.m.data(), s.w.data(), 20, 5, 0.1) > 0.5)
      byPower.push_back(FormatStarName(db.stars[k]));
  }
  ASSERT_GT(byPower.size(), 100u);  // short series: power alone flags much of the noise

  auto flagged = [](const std::string& out) {
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("VARIABLE ", 0) == 0) names.push_back(line.substr(9));
    return names;
  };
  CliRun plain = Cli({"--home", home, "aov", "--no-save", dbe.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The comparison is of ordered lists, so the CLI must report flagged stars in index order as
  // well.
  EXPECT_EQ(flagged(plain.out), byPower);

  // Without --no-save the results file is written, which the info command below reads.
  CliRun strict = Cli({"--home", home, "aov", "--max-fap", "0.01", dbe.string()});
  ASSERT_EQ(strict.status, 0) << strict.err;
  std::vector<std::string> kept = flagged(strict.out);
  const std::string pulsator = FormatStarName(db.stars[150]);
  EXPECT_NE(std::find(kept.begin(), kept.end(), pulsator), kept.end()) << strict.out;
  EXPECT_LE(kept.size(), 5u) << strict.out;
  // The table lists the flagged stars by FAP, the pulsator first.
  size_t table = strict.out.find("Flagged stars, by false-alarm probability:\n");
  ASSERT_NE(table, std::string::npos) << strict.out;
  // The first table row follows the column line that ends in "amplitude".
  size_t firstRow = strict.out.find('\n', strict.out.find("amplitude", table)) + 1;
  EXPECT_EQ(strict.out.substr(firstRow, 13), pulsator) << strict.out;
  EXPECT_NE(strict.out.find("Results of every searched star: "), std::string::npos);

  // info shows the period and FAP columns from the saved results.
  CliRun info = Cli({"--home", home, "info", dbe.string()});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Columns: row) name mean sigma cells period(d) FAP"), std::string::npos) << info.out;
  size_t at = info.out.find(") " + pulsator);
  ASSERT_NE(at, std::string::npos);
  std::string line = info.out.substr(at, info.out.find('\n', at) - at);
  // The cell count 20 is followed by the period, which is close to the pulsator's 1.7632 days.
  EXPECT_NE(line.find(" 20 1.76"), std::string::npos) << line;
  EXPECT_NE(line.find(" VARIABLE"), std::string::npos) << line;

  // A FAP of zero, one above 1, and a value that is not a number are each refused with status 2.
  for (const char* bad : {"0", "1.5", "x"}) EXPECT_EQ(Cli({"aov", "--max-fap", bad, dbe.string()}).status, 2);
}

}  // namespace
}  // namespace morvane
