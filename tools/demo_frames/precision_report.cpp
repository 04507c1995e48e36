/*
 * Compares how much the field's bright, isolated constant stars scatter in the PHT files with the
 * CCD-equation limit for the frames they were measured on. MeasurePrecision finds the APC rows
 * flagged c among the field stars and gives each PHT file to the planned frame with the same JD.
 * It then rebuilds each frame's scene to match PHT rows to field stars by pixel position. Each
 * qualifying star's sample scatter is set against the quadratic mean of its own limit plus the
 * comparison ensemble's. PrecisionReportLines formats the summary and relies on MeasurePrecision
 * having sorted it by V.
 */
#include "tools/demo_frames/precision_report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "tools/synthframe/ccd_limit.h"
#include "tools/demo_frames/comparison_stars.h"
#include "tools/demo_frames/frame_scene.h"
#include "common/text_format.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// Only the magnitude and the shifted pixel position of each PHT row are kept.
struct PhtRow {
  double mag = 0.0, x = 0.0, y = 0.0;
};

// JD from the header and, per row, the magnitude and the pixel position
// (0-based, pixel centres at whole numbers: the file's x carries +2, y +1).
bool ReadPht(const fs::path& path, double& jd, std::vector<PhtRow>& rows) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  jd = 0.0;
  // The JD is looked for only in the first nine lines, which are all read as header; a file
  // shorter than nine lines fails.
  for (int i = 0; i < 9; ++i) {
    if (!std::getline(in, line)) return false;
    if (line.rfind("JD", 0) == 0 && line.find('=') != std::string::npos) {
      std::string text = line.substr(line.find('=') + 1);
      const size_t first = text.find_first_not_of(" \t");
      const size_t last = text.find_last_not_of(" \t\r");
      // A "JD =" line with nothing after the sign rejects the whole file.
      if (first == std::string::npos) return false;
      auto value = tellwyn::ParseDouble(std::string_view(text).substr(first, last - first + 1));
      if (!value) return false;
      jd = *value;
    }
  }
  std::istringstream body(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  // The classic locale makes the decimal points parse whatever the global locale is. Reading stops
  // at the first row that does not hold seven numbers.
  body.imbue(std::locale::classic());
  double ra, dec, mag, err, fwhm, x, y;
  while (body >> ra >> dec >> mag >> err >> fwhm >> x >> y) rows.push_back({mag, x - 2.0, y - 1.0});
  // A file without a JD line keeps jd at 0 and is rejected.
  return jd > 0.0;
}

// Example: ra 23.1861384 h gives 83470 s, which is 23 11 10; dec 53.025842 gives 190893 s, which
// is 53 01 33. Together they give "231110+530133". The modulo turns an RA that rounds to 24 h into
// 000000. The sign comes from dec itself, so -0.5 keeps its '-'.
std::string StarName(double ra, double dec) {
  const long long raSeconds = std::llround(ra * 3600.0) % (24 * 3600);
  const long long decSeconds = std::llround(std::fabs(dec) * 3600.0);
  return tellwyn::FormatC("%02lld%02lld%02lld%c%02lld%02lld%02lld", raSeconds / 3600, raSeconds / 60 % 60,
                          raSeconds % 60, dec < 0 ? '-' : '+', decSeconds / 3600, decSeconds / 60 % 60,
                          decSeconds % 60);
}

}  // namespace

bool MeasurePrecision(const DemoField& field, const std::vector<PlannedFrame>& plan,
                      const PrecisionRequest& request, PrecisionSummary& summary, std::string& error) {
  // Reset first, so every early return leaves no stars from an earlier call.
  summary = {};
  // Comparison stars: the APC rows flagged c, found among the field stars.
  std::vector<int> comparisons;
  {
    std::ifstream in(request.apcPath, std::ios::binary);
    if (!in) {
      error = "cannot open " + request.apcPath;
      return false;
    }
    std::string line;
    while (std::getline(in, line)) {
      ApcStar row;
      // Rows that do not parse, such as the header, are skipped. A c row takes the first field
      // star within 5 arcsec; a row with none is dropped without an error.
      if (!ParseApcRow(line, row) || row.flag != 'c') continue;
      for (size_t s = 0; s < field.stars.size(); ++s)
        if (SeparationArcsec(row.ra, row.dec, field.stars[s].ra, field.stars[s].dec) < 5.0) {
          comparisons.push_back(static_cast<int>(s));
          break;
        }
    }
  }
  if (comparisons.empty()) {
    error = "no comparison star of " + request.apcPath + " found in the field";
    return false;
  }
  summary.comparisons = static_cast<int>(comparisons.size());

  // Each PHT file to its frame.
  std::vector<std::vector<PhtRow>> rowsOfFrame(plan.size());
  std::vector<bool> haveFrame(plan.size(), false);
  std::error_code ec;
  // The error_code overload makes a missing folder an empty loop instead of an exception, so it
  // ends in the "no PHT file" error below.
  for (const auto& entry : fs::directory_iterator(request.phtFolder, ec)) {
    if (entry.path().extension() != ".pht") continue;
    double jd = 0.0;
    std::vector<PhtRow> rows;
    if (!ReadPht(entry.path(), jd, rows)) continue;
    for (size_t f = 0; f < plan.size(); ++f)
      if (std::fabs(plan[f].midJd - jd) < 1e-6) {
        rowsOfFrame[f] = std::move(rows);
        haveFrame[f] = true;
        break;
      }
  }
  if (std::find(haveFrame.begin(), haveFrame.end(), true) == haveFrame.end()) {
    error = "no PHT file in " + request.phtFolder + " belongs to a rendered frame";
    return false;
  }

  // mags[f][s] and the star's own limit sigma[f][s] (NaN where unmeasured).
  const size_t n = field.stars.size();
  const double nan = std::nan("");
  // NaN marks a star not measured on a frame; the isfinite checks below depend on it.
  std::vector<std::vector<double>> mags(plan.size(), std::vector<double>(n, nan));
  std::vector<std::vector<double>> sigma(plan.size(), std::vector<double>(n, nan));
  std::vector<int> frameCount(n, 0);
  std::vector<bool> isolated(n, true);
  bool isolationKnown = false;
  for (size_t f = 0; f < plan.size(); ++f) {
    if (!haveFrame[f]) continue;
    const FrameConditions conditions = ConditionsForFrame(static_cast<uint64_t>(request.seed), static_cast<int>(f));
    const std::vector<SceneStar> scene = FrameStars(field, plan[f], conditions);
    // Isolation is taken from the first measured frame's scene only. A star loses it to any other
    // star within request.isolation pixels that is brighter or less than 4 mag fainter.
    if (!isolationKnown) {
      for (const SceneStar& a : scene)
        for (const SceneStar& b : scene)
          if (&a != &b && b.vmag < a.vmag + 4.0 && std::hypot(a.x - b.x, a.y - b.y) < request.isolation)
            isolated[a.fieldStar] = false;
      isolationKnown = true;
    }
    const double perPixel = conditions.sky + request.readNoise * request.readNoise;
    for (const SceneStar& s : scene) {
      const PhtRow* match = nullptr;
      for (const PhtRow& r : rowsOfFrame[f])
        if (std::hypot(r.x - s.x, r.y - s.y) < 1.0) match = &r;
      if (!match) continue;
      mags[f][s.fieldStar] = match->mag;
      sigma[f][s.fieldStar] = synth::CcdLimitAtBestAperture(s.flux, conditions.fwhm, perPixel).sigmaMag;
      ++frameCount[s.fieldStar];
    }
  }
  // The count of frames that have a PHT file, the base for the 90 % rule.
  const int frames = static_cast<int>(std::count(haveFrame.begin(), haveFrame.end(), true));

  for (size_t s = 0; s < n; ++s) {
    const FieldStar& star = field.stars[s];
    // Planted variables, GCVS stars and crowded stars are never reported.
    if (star.variable >= 0 || star.gcvsNumber != 0 || !isolated[s]) continue;
    if (star.vmag < request.brightest || star.vmag > request.faintest) continue;
    if (std::find(comparisons.begin(), comparisons.end(), static_cast<int>(s)) != comparisons.end()) continue;
    // Integer division rounds the threshold down: 50 frames need 45, 7 frames need 6.
    if (frameCount[s] < frames * 9 / 10) continue;
    std::vector<double> values;
    double limit2 = 0.0;
    for (size_t f = 0; f < plan.size(); ++f) {
      if (!std::isfinite(mags[f][s])) continue;
      double ensemble = 0.0;
      bool complete = true;
      // A frame counts only when every comparison star was measured on it.
      for (int c : comparisons) {
        complete = complete && std::isfinite(sigma[f][c]);
        ensemble += sigma[f][c] * sigma[f][c];
      }
      if (!complete) continue;
      // Dividing the sum of squares by N squared gives the variance of the mean of N comparison
      // magnitudes. Four stars at 5 mmag each give 4 * 25 / 16 = 6.25 mmag squared, or 2.5 mmag.
      ensemble /= static_cast<double>(comparisons.size() * comparisons.size());
      values.push_back(mags[f][s]);
      limit2 += sigma[f][s] * sigma[f][s] + ensemble;
    }
    // Fewer than three frames are too few for a scatter. The standard deviation below divides by n
    // - 1.
    if (values.size() < 3) continue;
    double mean = 0.0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double var = 0.0;
    for (double v : values) var += (v - mean) * (v - mean);
    StarPrecision p;
    p.name = StarName(star.ra, star.dec);
    p.vmag = star.vmag;
    p.frames = static_cast<int>(values.size());
    p.scatter = std::sqrt(var / static_cast<double>(values.size() - 1));
    // The limit is the quadratic mean over the frames used, since limit2 summed the star's
    // variance plus the ensemble variance for each frame.
    p.limit = std::sqrt(limit2 / static_cast<double>(values.size()));
    summary.stars.push_back(p);
  }
  // Sorting by V is what makes the even spread in PrecisionReportLines cover the magnitude range.
  std::sort(summary.stars.begin(), summary.stars.end(),
            [](const StarPrecision& a, const StarPrecision& b) { return a.vmag < b.vmag; });
  double s2 = 0.0, l2 = 0.0, ratio = 0.0;
  for (const StarPrecision& p : summary.stars) {
    s2 += p.scatter * p.scatter;
    l2 += p.limit * p.limit;
    // meanRatio is the mean of the per-star ratios, not the ratio of the two rms values.
    ratio += p.scatter / p.limit;
  }
  // With no stars, all three stay 0.
  if (!summary.stars.empty()) {
    const double count = static_cast<double>(summary.stars.size());
    summary.rmsScatter = std::sqrt(s2 / count);
    summary.rmsLimit = std::sqrt(l2 / count);
    summary.meanRatio = ratio / count;
  }
  return true;
}

std::vector<std::string> PrecisionReportLines(const PrecisionSummary& summary, const PrecisionRequest& request,
                                              int maxStars) {
  std::vector<std::string> lines;
  lines.push_back(tellwyn::FormatC(
      "Precision of bright constant stars (V %.1f-%.1f, isolated, against %d comparison stars):",
      request.brightest, request.faintest, summary.comparisons));
  if (summary.stars.empty()) {
    lines.push_back("  no such star was measured on enough frames");
    return lines;
  }
  lines.push_back("  star            V      frames  scatter   CCD limit  ratio");
  const int shown = std::min<int>(maxStars, static_cast<int>(summary.stars.size()));
  // An even spread over the magnitude range when not all fit.
  for (int k = 0; k < shown; ++k) {
    // The first and last stars are always shown. Example: 20 stars, 5 shown gives k * 19 / 4,
    // which picks indices 0, 4, 9, 14 and 19.
    const size_t i = shown > 1 ? static_cast<size_t>(k) * (summary.stars.size() - 1) / (shown - 1) : 0;
    const StarPrecision& p = summary.stars[i];
    // Scatter and limit are in mag and are printed as mmag.
    lines.push_back(tellwyn::FormatC("  %s  %5.2f  %4d  %6.1f mmag  %6.1f mmag  %4.2fx", p.name.c_str(), p.vmag,
                                     p.frames, 1000.0 * p.scatter, 1000.0 * p.limit, p.scatter / p.limit));
  }
  lines.push_back(tellwyn::FormatC("  all %zu stars:          %6.1f mmag  %6.1f mmag  %4.2fx (rms scatter, rms limit, mean ratio)",
                                   summary.stars.size(), 1000.0 * summary.rmsScatter, 1000.0 * summary.rmsLimit,
                                   summary.meanRatio));
  return lines;
}

}  // namespace demo
