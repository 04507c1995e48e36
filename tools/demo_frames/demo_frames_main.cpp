// demo_frames: renders the FITS frames of the RT And demo field and marks
// comparison stars in its APC catalogue.
//
//   demo_frames render --catalogs DIR --out DIR [--frames N] [--nights N]
//                      [--size PIXELS] [--seed N] [--jobs N]
//   demo_frames mark-comparisons --apc FILE --truth FILE [--count N]
//   demo_frames flagged --truth FILE --folder DIR
//
// "render" writes rtand_NNN.fits and truth.txt into the output folder;
// "mark-comparisons" flags comparison stars c in the APC file; "flagged"
// lists the light curves the AoV search wrote and which planted variable
// each one is.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "comparison_stars.h"
#include "flagged_stars.h"
#include "demo_field.h"
#include "frame_scene.h"
#include "observing_plan.h"
#include "synth_frame.h"
#include "truth_file.h"

namespace {

const char* kUsage =
    "usage: demo_frames render --catalogs DIR --out DIR [--frames N] [--nights N]\n"
    "                          [--size PIXELS] [--seed N] [--jobs N]\n"
    "       demo_frames mark-comparisons --apc FILE --truth FILE [--count N]\n"
    "       demo_frames flagged --truth FILE --folder DIR\n";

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

int Render(const Arguments& args) {
  if (!args.values.count("catalogs") || !args.values.count("out")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int frames = 60, nights = 30, size = 1024, seed = 1, jobs = 2;
  if (!ReadInt(args, "frames", frames, 1) || !ReadInt(args, "nights", nights, 1) ||
      !ReadInt(args, "size", size, 256) || !ReadInt(args, "seed", seed, 0) ||
      !ReadInt(args, "jobs", jobs, 1))
    return 2;
  const std::filesystem::path catalogs = args.values.at("catalogs");
  const std::filesystem::path out = args.values.at("out");
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "demo_frames: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }

  demo::DemoFieldRequest request;
  request.tychoPath = (catalogs / "tycho2.cat").string();
  request.gcvsPath = (catalogs / "gcvs.cat").string();
  request.camera.width = size;
  request.camera.height = size;
  // Keep the density of background stars whatever the frame size.
  request.backgroundStars = static_cast<int>(700.0 * size * size / (1024.0 * 1024.0));
  request.seed += static_cast<uint64_t>(seed);
  demo::DemoField field;
  std::string error;
  if (!demo::BuildDemoField(request, field, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }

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
      options.readNoise = 8.0;
      options.gain = 1.0;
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
      char name[64];
      std::snprintf(name, sizeof name, "rtand_%03d.fits", i + 1);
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
    std::printf("  variable %-8s RA %10.6f h  Dec %+10.6f deg  period %.7f d  V %.2f-%.2f\n",
                v.name.c_str(), v.ra, v.dec, v.period, v.brightMag, v.faintMag);
  return 0;
}

int MarkComparisons(const Arguments& args) {
  if (!args.values.count("apc") || !args.values.count("truth")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int count = 4;
  if (!ReadInt(args, "count", count, 1)) return 2;
  demo::Truth truth;
  std::string error;
  if (!demo::ReadTruthFile(args.values.at("truth"), truth, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  demo::ComparisonRequest request;
  request.centreRa = truth.centreRa;
  request.centreDec = truth.centreDec;
  request.count = count;
  // Stay inside every frame whatever its size: 0.9 deg on a 1024 px frame.
  request.maxDistance = 0.45 * truth.width * truth.pixelScale / 3600.0 - 0.05;
  for (const demo::TruthVariable& v : truth.variables) request.avoid.emplace_back(v.ra, v.dec);
  std::vector<demo::ApcStar> chosen;
  if (!demo::MarkComparisonStars(args.values.at("apc"), request, chosen, error)) {
    std::fprintf(stderr, "demo_frames: %s\n", error.c_str());
    return 1;
  }
  std::printf("Marked %zu comparison stars c in %s\n", chosen.size(), args.values.at("apc").c_str());
  for (const demo::ApcStar& s : chosen)
    std::printf("  RA %10.6f h  Dec %+10.6f deg  V %.3f\n", s.ra, s.dec, s.mag);
  return 0;
}

int ListFlagged(const Arguments& args) {
  if (!args.values.count("truth") || !args.values.count("folder")) {
    std::fputs(kUsage, stderr);
    return 2;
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
  std::vector<bool> found(truth.variables.size(), false);
  std::printf("Stars flagged VARIABLE: %zu\n", flagged.size());
  for (const demo::FlaggedStar& s : flagged) {
    std::printf("  %s  %3d points, amplitude %.2f mag", s.name.c_str(), s.points,
                s.faintest - s.brightest);
    if (s.truthVariable >= 0) {
      const demo::TruthVariable& v = truth.variables[s.truthVariable];
      found[s.truthVariable] = true;
      std::printf("  <- %s (planted, period %.7f d)\n", v.name.c_str(), v.period);
    } else {
      std::printf("  (not a planted variable)\n");
    }
  }
  for (size_t v = 0; v < truth.variables.size(); ++v)
    if (!found[v]) std::printf("  planted variable %s was NOT flagged\n", truth.variables[v].name.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Arguments args = ParseArguments(argc, argv, 2);
  if (!args.ok) return 2;
  if (command == "render") return Render(args);
  if (command == "mark-comparisons") return MarkComparisons(args);
  if (command == "flagged") return ListFlagged(args);
  std::fputs(kUsage, stderr);
  return 2;
}
