// The DBE database loader, then what a loaded database feeds: the star
// statistics, the star list export and a light curve (names from positions,
// epochs from observation times).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/core/database_model.h"
#include "database/core/dbe_file.h"
#include "database/core/exports.h"
#include "fuzz/fuzz_support.h"
#include "database/core/star_statistics.h"

namespace {

class QuietSink : public morvane::DatabaseSink {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  morvane::PhotometryDatabase db;
  float offset = 0.0f;
  std::string detail;
  if (morvane::DecodeDatabase(bytes, db, offset, &detail) != morvane::DbeStatus::Ok) {
    fuzzing::Require(!detail.empty(), "a refused database without a reason");
    return 0;
  }
  fuzzing::Require(db.counts.size() == db.stars.size(), "counts and stars differ in number");
  const std::vector<int64_t> starts = morvane::BlockStarts(db);
  fuzzing::Require(starts.back() == db.CellCount(), "cells differ from the sum of the counts");

  // What is loaded saves to the same bytes. (A header without a field name
  // is left out: saved, its offset would be read back as the name.)
  std::string encoded;
  if (!db.fieldName.empty() && morvane::EncodeDatabase(db, offset, encoded) == morvane::DbeStatus::Ok) {
    morvane::PhotometryDatabase again;
    float offsetAgain = 0.0f;
    fuzzing::Require(morvane::DecodeDatabase(encoded, again, offsetAgain) == morvane::DbeStatus::Ok,
                     "a saved database does not load");
    std::string reencoded;
    morvane::EncodeDatabase(again, offsetAgain, reencoded);
    fuzzing::Require(reencoded == encoded, "load and save are not a round trip");
  }

  QuietSink sink;
  morvane::DatabaseSettings settings;
  settings.magnitudeOffset = offset;
  settings.minDataPoints = morvane::MinDataPointsForCounts(db.counts);
  morvane::AnalyseStars(db, settings.minDataPoints, sink);
  if (!db.fieldName.empty() && db.fieldName.find('/') == std::string::npos && db.fieldName != "." &&
      db.fieldName != "..") {
    const std::string folder = fuzzing::FreshScratchFolder("variables");
    morvane::ExportStarList(db, settings, folder, sink);
    if (db.StarCount() > 0) morvane::ExportLightCurve(db, 0, settings, folder, sink);
  }
  return 0;
}
