#include <gtest/gtest.h>

#include <cmath>

#include "database/core/aov_search.h"
#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/observing_plan.h"
#include "database/core/star_statistics.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::MakeDatabase;
using testing::ReadText;
using testing::RecordingSink;
using testing::StarFixture;
using testing::TempFolder;

struct Series {
  std::vector<double> s, r, w;
  double total = 0.0;
};

// Irregular times over `span` days, magnitudes from `model`, weights 1/err²
// with errors between 0.005 and 0.05; r about the unweighted mean.
template <typename Model>
Series MakeSeries(int n, double span, unsigned seed, Model model) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Series x;
  std::vector<double> m;
  for (int i = 0; i < n; ++i) {
    double t = span * (i + 0.8 * u(rng)) / n;
    x.s.push_back(t);
    m.push_back(model(t, rng));
    double err = 0.005 + 0.045 * u(rng);
    x.w.push_back(1.0 / (err * err));
  }
  double shift = x.s.front();
  for (double& t : x.s) t -= shift;
  double mean = 0.0;
  for (double v : m) mean += v;
  mean /= n;
  for (int i = 0; i < n; ++i) {
    x.r.push_back(m[i] - mean);
    x.total += x.w[i] * x.r[i] * x.r[i];
  }
  return x;
}

// The explained fraction of Σ w r² by a weighted least-squares fit of a
// constant and nh harmonics at omega, from the normal equations solved by
// Gaussian elimination with partial pivoting in long double.
double LeastSquaresFraction(const Series& x, double omega, int nh) {
  const int p = 2 * nh + 1;
  std::vector<std::vector<long double>> a(p, std::vector<long double>(p + 1, 0.0L));
  auto basis = [&](int j, double s) -> long double {
    if (j == 0) return 1.0L;
    int k = (j + 1) / 2;
    return j % 2 ? std::cos(k * omega * s) : std::sin(k * omega * s);
  };
  for (size_t i = 0; i < x.s.size(); ++i)
    for (int j = 0; j < p; ++j) {
      for (int l = 0; l < p; ++l) a[j][l] += x.w[i] * basis(j, x.s[i]) * basis(l, x.s[i]);
      a[j][p] += x.w[i] * basis(j, x.s[i]) * x.r[i];
    }
  for (int c = 0; c < p; ++c) {
    int pivot = c;
    for (int r = c + 1; r < p; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    for (int r = 0; r < p; ++r) {
      if (r == c) continue;
      long double f = a[r][c] / a[c][c];
      for (int l = c; l <= p; ++l) a[r][l] -= f * a[c][l];
    }
  }
  long double explained = 0.0L;
  for (size_t i = 0; i < x.s.size(); ++i) {
    long double fit = 0.0L;
    for (int j = 0; j < p; ++j) fit += a[j][p] / a[j][j] * basis(j, x.s[i]);
    explained += x.w[i] * fit * fit;
  }
  return static_cast<double>(explained / x.total);
}

TEST(MorvaneAovStatistic, PureSinusoidAtItsOwnFrequencyGivesOne) {
  const double f0 = 0.37;
  Series x = MakeSeries(80, 60.0, 3, [&](double t, auto&) { return 12.0 + 0.3 * std::sin(2 * M_PI * f0 * t + 0.4); });
  EXPECT_NEAR(AovStatistic(2 * M_PI * f0, x.r.data(), x.s.data(), x.w.data(), 80, 3, x.total), 1.0, 1e-10);
  // Elsewhere it explains much less.
  EXPECT_LT(AovStatistic(2 * M_PI * 0.61, x.r.data(), x.s.data(), x.w.data(), 80, 3, x.total), 0.5);
}

TEST(MorvaneAovStatistic, EqualsTheExplainedFractionOfALeastSquaresFit) {
  Series x = MakeSeries(60, 40.0, 11, [](double t, std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, 0.05);
    return 11.0 + 0.2 * std::sin(2 * M_PI * 0.8 * t) + 0.1 * std::cos(4 * M_PI * 0.8 * t + 1) + noise(rng);
  });
  for (int nh : {1, 2, 3})
    for (double f : {0.013, 0.25, 0.8, 1.377, 4.9}) {
      double omega = 2 * M_PI * f;
      double theta = AovStatistic(omega, x.r.data(), x.s.data(), x.w.data(), 60, 2 * nh + 1, x.total);
      EXPECT_NEAR(theta, LeastSquaresFraction(x, omega, nh), 1e-9) << "nh " << nh << " f " << f;
      EXPECT_GE(theta, 0.0);
      EXPECT_LE(theta, 1.0 + 1e-12);
    }
}

// The periodogram's fast path (all frequencies of a block at once, z
// advanced by multiplication) must agree with the statistic evaluated
// frequency by frequency.
TEST(MorvaneAovPeriodogram, AgreesWithTheStatisticAtEveryTrialFrequency) {
  Series x = MakeSeries(45, 30.0, 5, [](double t, std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, 0.02);
    return 13.0 + 0.1 * std::sin(2 * M_PI * t / 2.7) + noise(rng);
  });
  std::vector<double> t(x.s.size()), m(x.s.size());
  for (size_t i = 0; i < t.size(); ++i) {
    t[i] = 2453000.0 + x.s[i];
    m[i] = 13.0 + x.r[i];
  }
  const double span = x.s.back(), accuracy = 0.1, fmin = 0.01, fmax = 1.0;
  const double step = accuracy / span;
  const int nf = static_cast<int>((fmax - fmin) / step);
  ASSERT_GT(nf, 16 * 8 * 2);  // several exact recomputations of z
  ASSERT_NE(nf % 8, 0);       // and a partial last block
  for (int npar : {3, 5}) {
    double best = 0.0, worst = 1000.0, bestF = 0.0;
    for (int i = 0; i < nf; ++i) {
      double f = fmin + i * step;
      double theta = AovStatistic(2 * M_PI * f, x.r.data(), x.s.data(), x.w.data(), 45, npar, x.total);
      if (theta > best) best = theta, bestF = f;
      if (theta < worst) worst = theta;
    }
    double found = 0.0;
    double power = AovPeriodogram(fmax, fmin, t.data(), m.data(), x.w.data(), 45, npar, accuracy, &found);
    EXPECT_NEAR(power, best - worst, 1e-9) << npar;
    EXPECT_NEAR(found, bestF, 1e-10) << npar;
    EXPECT_NEAR(found, 1 / 2.7, step) << npar;
  }
}

TEST(MorvaneAovPeriodogram, NoTrialFrequencyGivesMinus1000) {
  std::vector<double> t = {2453000.0, 2453000.01}, m = {10.0, 10.5}, w = {1.0, 1.0};
  // span 0.01 d: step 10 cycles/day, more than fmax - fmin.
  EXPECT_EQ(AovPeriodogram(10.0, 0.002, t.data(), m.data(), w.data(), 2, 5, 0.1), -1000.0);
  // Minimum period above the maximum period.
  std::vector<double> t2 = {2453000.0, 2453050.0};
  EXPECT_EQ(AovPeriodogram(0.01, 0.1, t2.data(), m.data(), w.data(), 2, 5, 0.1), -1000.0);
  EXPECT_EQ(AovPeriodogram(10.0, 0.002, t.data(), m.data(), w.data(), 0, 5, 0.1), -1000.0);
}

class MorvaneAovSearch : public ::testing::Test {
 protected:
  // Star 0: strong 3.1-day sinusoid; star 1: constant apart from tiny
  // noise; star 2: hidden (2 cells) and flagged before; star 3: sinusoid
  // with one zero-error cell.
  void SetUp() override {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> times;
    for (int o = 0; o < 100; ++o) times.push_back(3000.0 + o * 1.3 + 0.5 * u(rng));
    StarFixture variable{5.5, -0.25, {}}, steady{6.0, 1.0, {}}, hidden{7.0, 2.0, {{0, 9.0f}, {1, 9.5f}}, 1},
        zeroErr{8.0, 3.0, {}};
    for (int o = 0; o < 100; ++o) {
      variable.cells.push_back({o, static_cast<float>(12.0 + 0.4 * std::sin(2 * M_PI * times[o] / 3.1) + noise(rng))});
      steady.cells.push_back({o, static_cast<float>(11.0 + noise(rng))});
      zeroErr.cells.push_back({o, static_cast<float>(10.0 + 0.3 * std::cos(2 * M_PI * times[o] / 5.3))});
    }
    db = MakeDatabase("V_AOV", times, {variable, steady, hidden, zeroErr}, 0.01f);
    db.cells.back().err = 0.0f;
    settings.minDataPoints = 50;
    settings.exportHjd = false;
    settings.magnitudeOffset = 0.25f;
    AnalyseStars(db, settings.minDataPoints, sink);
    folders = dir.path() / "VARIABLES";
    fs::create_directory(folders);
  }

  TempFolder dir;
  fs::path folders;
  PhotometryDatabase db;
  DatabaseSettings settings;
  RecordingSink sink;
};

TEST_F(MorvaneAovSearch, FlagsStarsAboveTheThresholdAndWritesTheirLightCurves) {
  AovOptions options;
  options.maxPeriod = 50.0;
  AovRunResult result = RunAoVSearch(db, settings, options, folders, sink);
  ASSERT_TRUE(result.ran);
  EXPECT_EQ(result.searched, 3);
  EXPECT_EQ(result.variables, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(db.stars[0].variable, 1);
  EXPECT_EQ(db.stars[1].variable, 0);
  EXPECT_EQ(db.stars[2].variable, 1);  // hidden: untouched
  EXPECT_EQ(db.stars[3].variable, 1);
  EXPECT_GT(result.powers[0], 0.5);
  EXPECT_LT(result.powers[1], 0.5);

  fs::path file = folders / "V_AOV" / "053000-001500-V.dat";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folders / "V_AOV" / (FormatStarName(db.stars[1]) + "-V.dat")));
  std::string text = ReadText(file);
  std::string first = text.substr(0, text.find('\n') + 1);
  char want[128];
  std::snprintf(want, sizeof want, "%13.6f %12.6f %12.6f \r\n", db.observationTimes[0] + 2450000.0,
                static_cast<double>(db.cells[0].mag + 0.25f), static_cast<double>(0.01f));
  EXPECT_EQ(first, want);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
  // The zero-error cell is left out of the series and of the file.
  std::string other = ReadText(folders / "V_AOV" / (FormatStarName(db.stars[3]) + "-V.dat"));
  EXPECT_EQ(std::count(other.begin(), other.end(), '\n'), 99);

  EXPECT_EQ(sink.progress.back(), 100);
  EXPECT_EQ(sink.progressTexts.back(), "Time left..... less than 1 min.");
  EXPECT_EQ(sink.titles.back(), "Morvane");
}

TEST_F(MorvaneAovSearch, ResultsDoNotDependOnTheNumberOfThreads) {
  AovOptions options;
  options.maxPeriod = 50.0;
  options.threads = 1;
  PhotometryDatabase one = db;
  AovRunResult a = RunAoVSearch(one, settings, options, folders, sink);
  std::string fileA = ReadText(folders / "V_AOV" / "053000-001500-V.dat");
  options.threads = 3;
  PhotometryDatabase three = db;
  AovRunResult b = RunAoVSearch(three, settings, options, folders, sink);
  EXPECT_EQ(a.powers, b.powers);  // bit for bit
  EXPECT_EQ(a.variables, b.variables);
  EXPECT_EQ(ReadText(folders / "V_AOV" / "053000-001500-V.dat"), fileA);
}

TEST_F(MorvaneAovSearch, PowerEqualToTheThresholdDoesNotFlag) {
  AovOptions options;
  options.maxPeriod = 50.0;
  AovRunResult first = RunAoVSearch(db, settings, options, folders, sink);
  options.threshold = first.powers[0];
  AovRunResult again = RunAoVSearch(db, settings, options, folders, sink);
  EXPECT_EQ(db.stars[0].variable, 0);
  EXPECT_EQ(again.powers[0], first.powers[0]);
}

TEST_F(MorvaneAovSearch, HeliocentricTimesStayWithinTheLightTimeOfJd) {
  settings.exportHjd = true;
  AovOptions options;
  options.maxPeriod = 50.0;
  RunAoVSearch(db, settings, options, folders, sink);
  std::string text = ReadText(folders / "V_AOV" / "053000-001500-V.dat");
  double hjd = std::stod(text.substr(0, 13));
  double jd = db.observationTimes[0] + 2450000.0;
  EXPECT_NE(hjd, jd);
  EXPECT_LT(std::fabs(hjd - jd), 0.0058);  // at most about 8.3 light-minutes
}

// One observation far from the others (or a tiny frequency step) would make
// the search run for hours: it is refused before anything is searched,
// flagged or written, with the span in the message.
TEST_F(MorvaneAovSearch, SpanNeedingTooManyTrialFrequenciesIsRefused) {
  struct Case {
    const char* what;
    double lastTime;  // time of the last observation (JD - 2450000)
    double accuracy;
    const char* spanText;
  };
  const double first = db.observationTimes.front();
  const Case cases[] = {
      {"an observation 400 years later", first + 146000.0, 0.1, "span 146000.0 days"},
      {"a tiny frequency step", db.observationTimes.back(), 1e-6, "span 1"},
      {"no frequency step", db.observationTimes.back(), 0.0, "span 1"},
  };
  for (const Case& c : cases) {
    PhotometryDatabase far = db;
    far.observationTimes.back() = c.lastTime;
    for (DatabaseStar& star : far.stars) star.variable = 7;
    RecordingSink refused;
    AovOptions options;
    options.accuracy = c.accuracy;
    const AovRunResult result = RunAoVSearch(far, settings, options, folders, refused);
    EXPECT_FALSE(result.ran) << c.what;
    EXPECT_TRUE(refused.HasMessage(kErrorCaption, c.spanText)) << c.what;
    EXPECT_TRUE(refused.HasMessage(kErrorCaption, "more than 10000000")) << c.what;
    for (const DatabaseStar& star : far.stars) EXPECT_EQ(star.variable, 7) << c.what;
  }
  EXPECT_FALSE(fs::exists(folders / "V_AOV" / "053000-001500-V.dat"));
  // The cap against the count the periodogram would try: defaults allow a
  // span of about 270 years.
  EXPECT_LE(TrialFrequencyCount(10.0, 0.002, 100000.0, 0.1), kMaxTrialFrequencies);
  EXPECT_GT(TrialFrequencyCount(10.0, 0.002, 100100.0, 0.1), kMaxTrialFrequencies);
}

TEST_F(MorvaneAovSearch, UnsafeFieldNameWritesNothing) {
  db.fieldName = "../../x";
  AovRunResult result = RunAoVSearch(db, settings, AovOptions(), folders, sink);
  EXPECT_FALSE(result.ran);
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, "cannot be used"));
  EXPECT_TRUE(fs::is_empty(folders));
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The demo field's planted variables (RT And's eclipses, a sinusoid-like
// and an RR Lyrae-like pulsator) sampled as the main job samples them, 60
// frames over 30 nights, with 0.01 mag of noise. Two harmonics cannot draw
// RT And's narrow eclipses at its full period, so the default search finds
// half of it (both minima folded onto one); four harmonics find the full
// period. The pulsators come out at their periods.
TEST(MorvaneAovBestPeriod, RecoversThePlantedDemoVariables) {
  demo::DemoField field;
  std::string error;
  ASSERT_TRUE(demo::BuildDemoField(demo::FieldRequestFor(DEMO_CATALOGS_DIR, 1024, 3.0, 1), field, error)) << error;
  ASSERT_EQ(field.variables.size(), 3u);
  ASSERT_EQ(field.variables[0].name, "RT And");
  struct Case {
    int variable, harmonics;
    double periodRatio;  // found period / true period
  };
  for (Case c : {Case{0, 2, 0.5}, Case{0, 4, 1.0}, Case{1, 2, 1.0}, Case{2, 2, 1.0}, Case{2, 3, 1.0}}) {
    const demo::VariableStar& v = field.variables[c.variable];
    std::mt19937 rng(8 + c.variable);
    std::normal_distribution<double> noise(0.0, 0.01);
    AovSeries s;
    for (const demo::PlannedFrame& f : demo::PlanObservations(demo::ObservingPlanRequest())) {
      s.t.push_back(f.midJd);
      s.m.push_back(demo::StarMagnitude(field, field.stars[v.star], f.midJd) + noise(rng));
      s.w.push_back(1.0 / (0.01 * 0.01));
    }
    AovOptions options;
    options.harmonics = c.harmonics;
    AovStarResult r = SearchAovSeries(s, options);
    const double expected = c.periodRatio * v.period;
    EXPECT_NEAR(r.bestPeriod, expected, 0.002 * expected) << v.name << " nh " << c.harmonics;
    EXPECT_LT(r.fap, 1e-6) << v.name;
    EXPECT_GT(r.power, 0.5) << v.name;
    EXPECT_EQ(r.n, 60);
    EXPECT_NEAR(r.amplitude, v.faintMag - v.brightMag, 0.15) << v.name;
  }
}

}  // namespace
}  // namespace morvane
