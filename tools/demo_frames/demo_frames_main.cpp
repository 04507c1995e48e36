// demo_frames: renders the FITS frames of the RT And demo field and marks
// comparison stars in its APC catalogue.
//
//   demo_frames render --catalogs DIR --out DIR [--frames N] [--nights N]
//                      [--size PIXELS] [--rotation DEG] [--seed N] [--jobs N]
//   demo_frames mark-comparisons --apc FILE --catalogs DIR [--size PIXELS]
//                      [--rotation DEG] [--seed N] [--count N]
//   demo_frames flagged --truth FILE --folder DIR
//   demo_frames periods --truth FILE --folder DIR --results FILE
//   demo_frames precision --catalogs DIR --phts DIR --apc FILE [--frames N]
//                      [--nights N] [--size PIXELS] [--rotation DEG] [--seed N]
//
// "render" writes rtand_NNN.fits and truth.txt into the output folder;
// "mark-comparisons" flags comparison stars c in the APC file; "flagged"
// lists the light curves the AoV search wrote and which planted variable
// each one is; "periods" lists them with the periods and false-alarm
// probabilities of the search's results file and tells how the planted
// periods were recovered; "precision" compares the scatter of the bright constant
// stars in the PHT files with their CCD-equation limit.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo_frames/comparison_stars.h"
#include "tools/demo_frames/flagged_stars.h"
#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/frame_scene.h"
#include "tools/demo_frames/observing_plan.h"
#include "tools/demo_frames/period_report.h"
#include "tools/demo_frames/precision_report.h"
#include "tools/synthframe/synth_frame.h"
#include "common/command_arguments.h"
#include "common/text_format.h"
#include "tools/demo_frames/truth_file.h"

namespace {

// Report lines on the standard output, always with "." as the decimal point.
using tellwyn::PrintC;

const char* kUsage =
    "usage: demo_frames render --catalogs DIR --out DIR [--frames N] [--nights N]\n"
    "                          [--size PIXELS] [--rotation DEG] [--seed N] [--jobs N]\n"
    "       demo_frames mark-comparisons --apc FILE --catalogs DIR [--size PIXELS]\n"
    "                          [--rotation DEG] [--seed N] [--count N]\n"
    "       demo_frames flagged --truth FILE --folder DIR\n"
    "       demo_frames periods --truth FILE --folder DIR --results FILE\n"
    "       demo_frames precision --catalogs DIR --phts DIR --apc FILE [--frames N] [--nights N]\n"
    "                          [--size PIXELS] [--rotation DEG] [--seed N]\n";

struct Arguments {
  std::map<std::string, std::string> values;
  bool ok = true;
};

Arguments ParseArguments(int argc, char** argv, int first) {
  Arguments a;
  for (int i = first; i < argc; ++i) {
    const std::string key = argv[i];
    if (key.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::fprintf(stderr, "demo_frames: unexpected argument '%s'\n", key.c_str());
      a.ok = false;
      return a;
    }
    a.values[key.substr(2)] = argv[++i];
  }
  return a;
}

bool ReadInt(const Arguments& a, const std::string& key, int& value, int lowest) {
  auto it = a.values.find(key);
  if (it == a.values.end()) return true;
  char* end = nullptr;
  const long v = std::strtol(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end != '\0' || v < lowest || v > 100000) {
    std::fprintf(stderr, "demo_frames: --%s needs a whole number >= %d\n", key.c_str(), lowest);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// The field options shared by "render" and "mark-comparisons", so that both
// see the same stars: --catalogs DIR, --size PIXELS, --rotation DEG, --seed N.
struct FieldOptions {
  std::filesystem::path catalogs;
  int size = 1024;
  int seed = 1;
  double rotation = demo::CameraGeometry{}.rotation;
};

bool ReadFieldOptions(const Arguments& args, FieldOptions& options) {
  if (!args.values.count("catalogs")) {
    std::fputs(kUsage, stderr);
    return false;
  }
  options.catalogs = args.values.at("catalogs");
  if (!ReadInt(args, "size", options.size, 256) || !ReadInt(args, "seed", options.seed, 0))
    return false;
  if (args.values.count("rotation")) {
    const std::string& text = args.values.at("rotation");
    const std::optional<double> rotation = tellwyn::ParseDouble(text);
    if (rotation) options.rotation = *rotation;
    if (!rotation || std::abs(options.rotation) > 45.0) {
      std::fprintf(stderr, "demo_frames: --rotation needs degrees between -45 and 45\n");
      return false;
    }
  }
  return true;
}

bool BuildField(const FieldOptions& options, demo::DemoField& field) {
  const demo::DemoFieldRequest request = demo::FieldRequestFor(
      options.catalogs.string(), options.size, options.rotation, options.seed);
  std::string error;
  if (!demo::BuildDemoField(request, field, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return false;
  }
  return true;
}

int Render(const Arguments& args) {
  FieldOptions fieldOptions;
  if (!ReadFieldOptions(args, fieldOptions)) return tellwyn::kExitUsage;
  if (!args.values.count("out")) {
    std::fputs(kUsage, stderr);
    return tellwyn::kExitUsage;
  }
  int frames = 60, nights = 30, jobs = 2;
  if (!ReadInt(args, "frames", frames, 1) || !ReadInt(args, "nights", nights, 1) ||
      !ReadInt(args, "jobs", jobs, 1))
    return tellwyn::kExitUsage;
  const int size = fieldOptions.size;
  const int seed = fieldOptions.seed;
  const std::filesystem::path out = args.values.at("out");
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "demo_frames: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  demo::DemoField field;
  if (!BuildField(fieldOptions, field)) return 1;
  std::string error;

  demo::ObservingPlanRequest planRequest;
  planRequest.frames = frames;
  planRequest.nights = std::min(nights, frames);
  planRequest.seed = static_cast<uint64_t>(seed) + 7;
  const std::vector<demo::PlannedFrame> plan = demo::PlanObservations(planRequest);

  demo::Truth truth;
  truth.centreRa = field.centreRa;
  truth.centreDec = field.centreDec;
  truth.width = field.camera.width;
  truth.height = field.camera.height;
  truth.pixelScale = field.camera.pixelScale;
  truth.rotation = field.camera.rotation;
  truth.mirrorX = field.camera.mirrorX;
  for (const demo::VariableStar& v : field.variables) {
    const demo::FieldStar& s = field.stars[v.star];
    truth.variables.push_back({v.name, s.ra, s.dec, v.period, v.brightMag, v.faintMag});
  }
  truth.frames.resize(plan.size());

  // Frames are independent: render them on `jobs` threads.
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&]() {
    for (int i = next++; i < static_cast<int>(plan.size()); i = next++) {
      const demo::PlannedFrame& frame = plan[i];
      const demo::FrameConditions conditions = demo::ConditionsForFrame(seed, i);
      std::vector<synth::SynthStar> stars;
      for (const demo::SceneStar& s : demo::FrameStars(field, frame, conditions))
        stars.push_back({s.x, s.y, s.flux, conditions.fwhm});
      synth::SynthFrameOptions options;
      options.width = size;
      options.height = size;
      options.sky = conditions.sky;
      options.readNoise = demo::kCameraReadNoise / demo::kCameraGain;  // ADU
      options.gain = demo::kCameraGain;
      options.seed = static_cast<uint64_t>(seed) * 100003ULL + static_cast<uint64_t>(i) + 1;
      const std::vector<float> pixels = synth::RenderFrame(stars, options);
      synth::FrameHeader header;
      header.dateObs = demo::FormatDate(frame.start);
      header.timeObs = demo::FormatTime(frame.start);
      header.exposure = planRequest.exposure;
      header.filter = "V";
      header.object = "RTAND";
      header.extra.push_back({"TELESCOP", "Demo 200 mm astrograph", true, ""});
      header.extra.push_back({"INSTRUME", "Demo CCD 1024", true, ""});
      const std::string name = tellwyn::FormatC("rtand_%03d.fits", i + 1);
      std::string writeError;
      if (!synth::WriteFits16((out / name).string(), pixels, size, size, header, &writeError)) {
        std::fprintf(stderr, "demo_frames: %s\n", writeError.c_str());
        failed = true;
      }
      truth.frames[i] = {name, frame.midJd, conditions.shiftX, conditions.shiftY, conditions.fwhm,
                         conditions.sky};
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < std::max(1, jobs); ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  if (failed) return 1;

  if (!demo::WriteTruthFile((out / "truth.txt").string(), truth, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  std::printf("Rendered %d frames of %dx%d pixels into %s\n", frames, size, size, out.c_str());
  for (const demo::TruthVariable& v : truth.variables)
    PrintC("  variable %-8s RA %10.6f h  Dec %+10.6f deg  period %.7f d  V %.2f-%.2f\n",
                v.name.c_str(), v.ra, v.dec, v.period, v.brightMag, v.faintMag);
  return 0;
}

int MarkComparisons(const Arguments& args) {
  FieldOptions fieldOptions;
  if (!ReadFieldOptions(args, fieldOptions)) return tellwyn::kExitUsage;
  if (!args.values.count("apc")) {
    std::fputs(kUsage, stderr);
    return tellwyn::kExitUsage;
  }
  int count = 4;
  if (!ReadInt(args, "count", count, 1)) return tellwyn::kExitUsage;
  demo::DemoField field;
  if (!BuildField(fieldOptions, field)) return 1;
  demo::ComparisonRequest request;
  request.centreRa = field.centreRa;
  request.centreDec = field.centreDec;
  request.count = count;
  // Within the middle half of the frame (0.93 deg of the centre on a 1024 px
  // frame), so that pointing offsets never take a comparison star off a frame.
  request.maxDistance = 0.25 * fieldOptions.size * field.camera.pixelScale / 3600.0 - 0.05;
  for (const demo::VariableStar& v : field.variables)
    request.avoid.emplace_back(field.stars[v.star].ra, field.stars[v.star].dec);
  for (const demo::FieldStar& s : field.stars)
    if (s.catalogueIndex < 0) request.uncatalogued.emplace_back(s.ra, s.dec);
  std::vector<demo::ApcStar> chosen;
  std::string error;
  if (!demo::MarkComparisonStars(args.values.at("apc"), request, chosen, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  std::printf("Marked %zu comparison stars c in %s\n", chosen.size(), args.values.at("apc").c_str());
  for (const demo::ApcStar& s : chosen)
    PrintC("  RA %10.6f h  Dec %+10.6f deg  V %.3f\n", s.ra, s.dec, s.mag);
  return 0;
}

int ListFlagged(const Arguments& args) {
  if (!args.values.count("truth") || !args.values.count("folder")) {
    std::fputs(kUsage, stderr);
    return tellwyn::kExitUsage;
  }
  demo::Truth truth;
  std::string error;
  if (!demo::ReadTruthFile(args.values.at("truth"), truth, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  std::vector<demo::FlaggedStar> flagged;
  if (!demo::ReadFlaggedStars(args.values.at("folder"), truth, 20.0, flagged, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  // Planted variables first, then the other flagged stars (at most ten of
  // them, so the report stays short).
  int planted = 0;
  for (const demo::FlaggedStar& s : flagged) planted += s.truthVariable >= 0;
  std::printf("Stars flagged VARIABLE: %zu (%d of them planted variables)\n", flagged.size(), planted);
  for (size_t v = 0; v < truth.variables.size(); ++v) {
    const demo::TruthVariable& tv = truth.variables[v];
    bool seen = false;
    for (const demo::FlaggedStar& s : flagged) {
      if (s.truthVariable != static_cast<int>(v)) continue;
      seen = true;
      PrintC("  %s  %3d points, amplitude %.2f mag  <- %s (planted, period %.7f d)\n",
                  s.name.c_str(), s.points, s.faintest - s.brightest, tv.name.c_str(), tv.period);
    }
    if (!seen) std::printf("  planted variable %s was NOT flagged\n", tv.name.c_str());
  }
  const int limit = 10;
  int shown = 0;
  for (const demo::FlaggedStar& s : flagged) {
    if (s.truthVariable >= 0) continue;
    if (shown++ == limit) {
      std::printf("  ... and %d more constant stars\n", static_cast<int>(flagged.size()) - planted - limit);
      break;
    }
    PrintC("  %s  %3d points, amplitude %.2f mag  (constant star)\n", s.name.c_str(), s.points,
                s.faintest - s.brightest);
  }
  return 0;
}

// The periods part of the report: the flagged stars with the periods and
// false-alarm probabilities of the search's results file, and the planted
// periods as recovered.
int ListPeriods(const Arguments& args) {
  if (!args.values.count("truth") || !args.values.count("folder") || !args.values.count("results")) {
    std::fputs(kUsage, stderr);
    return tellwyn::kExitUsage;
  }
  demo::Truth truth;
  std::vector<demo::FlaggedStar> flagged;
  std::vector<demo::PeriodRow> rows;
  std::string error;
  if (!demo::ReadTruthFile(args.values.at("truth"), truth, error) ||
      !demo::ReadFlaggedStars(args.values.at("folder"), truth, 20.0, flagged, error) ||
      !demo::ReadPeriodRows(args.values.at("results"), rows, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& line : demo::PeriodReport(flagged, rows, truth, 20.0, 12)) std::printf("%s\n", line.c_str());
  return 0;
}

// The frames must be planned as "render" planned them: same --frames,
// --nights and --seed.
int ReportPrecision(const Arguments& args) {
  FieldOptions fieldOptions;
  if (!ReadFieldOptions(args, fieldOptions)) return tellwyn::kExitUsage;
  if (!args.values.count("phts") || !args.values.count("apc")) {
    std::fputs(kUsage, stderr);
    return tellwyn::kExitUsage;
  }
  int frames = 60, nights = 30;
  if (!ReadInt(args, "frames", frames, 1) || !ReadInt(args, "nights", nights, 1))
    return tellwyn::kExitUsage;
  demo::DemoField field;
  if (!BuildField(fieldOptions, field)) return 1;
  demo::ObservingPlanRequest planRequest;
  planRequest.frames = frames;
  planRequest.nights = std::min(nights, frames);
  planRequest.seed = static_cast<uint64_t>(fieldOptions.seed) + 7;
  demo::PrecisionRequest request;
  request.phtFolder = args.values.at("phts");
  request.apcPath = args.values.at("apc");
  request.seed = fieldOptions.seed;
  demo::PrecisionSummary summary;
  std::string error;
  if (!demo::MeasurePrecision(field, demo::PlanObservations(planRequest), request, summary, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& line : demo::PrecisionReportLines(summary, request, 6)) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return tellwyn::kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Arguments args = ParseArguments(argc, argv, 2);
  if (!args.ok) return tellwyn::kExitUsage;
  if (command == "render") return Render(args);
  if (command == "mark-comparisons") return MarkComparisons(args);
  if (command == "flagged") return ListFlagged(args);
  if (command == "periods") return ListPeriods(args);
  if (command == "precision") return ReportPrecision(args);
  std::fputs(kUsage, stderr);
  return tellwyn::kExitUsage;
}
