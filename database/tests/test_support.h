// Shared helpers of the database tests: a sink that records what the user
// would see, temporary folders, PHT files written exactly as the reducer
// writes them, and small hand-built databases.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"
#include "database/cli/morvane_cli.h"

namespace morvane::testing {

// Stands in for the user interface: each sink call is stored instead of shown, so a test can read
// back messages, status panels, progress values and titles.
class RecordingSink : public DatabaseSink {
 public:
  struct Message {
    std::string caption, text;
  };
  void ShowMessage(const std::string& caption, const std::string& text) override {
    messages.push_back({caption, text});
  }
  // status keeps only the latest text of each panel 0 to 6, while statusHistory keeps every call
  // in order; panel must lie within 0..6.
  void SetStatusText(int panel, const std::string& text) override {
    status[panel] = text;
    statusHistory.emplace_back(panel, text);
  }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void SetProgressText(const std::string& text) override { progressTexts.push_back(text); }
  void SetApplicationTitle(const std::string& title) override { titles.push_back(title); }

  // True when some message has exactly this caption and a text containing textPart anywhere.
  bool HasMessage(const std::string& caption, const std::string& textPart) const {
    for (const Message& m : messages)
      if (m.caption == caption && m.text.find(textPart) != std::string::npos) return true;
    return false;
  }

  std::vector<Message> messages;
  std::string status[7];
  std::vector<std::pair<int, std::string>> statusHistory;
  std::vector<int> progress;
  std::vector<std::string> progressTexts;
  std::vector<std::string> titles;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the XXXXXX of its argument in place, so the pattern is copied into a
    // writable buffer ending in NUL.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = ::mkdtemp(name.data());
  }
  ~TempFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct PhtStar {
  double ra, dec, mag, err;
};

// The text of a PHT file exactly as the reducer writes it (CR LF line ends,
// its printf patterns).
inline std::string PhtText(const std::string& field, double jd, double dec, double pixScale,
                           const std::vector<PhtStar>& stars, const char* lineEnd = "\r\n") {
  // Every line shares one 256-byte buffer. add formats one header value into it and appends the
  // line end, so each key is padded to its "=" and its value right-aligned in 17 characters.
  char line[256];
  std::string text;
  auto add = [&](const char* format, auto value) {
    std::snprintf(line, sizeof line, format, value);
    text += line;
    text += lineEnd;
  };
  add("FIELD                 =%17s", field.c_str());
  // NSTARS is taken from the list, so the header always agrees with the star lines written below
  // it.
  add("NSTARS                =%17d", static_cast<int>(stars.size()));
  add("JD                    =%17.8f", jd);
  add("EQUINOX               =%17.8f", 2004.31234567);
  add("RA (hours)            =%17.6f", 5.5);
  add("DEC (deg)             =%17.6f", dec);
  add("FIELD ROTATION (deg)  =%17.6f", 0.123456);
  add("PIXSCALE              =%17.6f", pixScale);
  add("AST_ERROR (pix)       =%17.6f", 0.25);
  for (const PhtStar& s : stars) {
    // Each star line holds RA and Dec with twelve decimals and magnitude and error with four, then
    // three columns fixed at 2.5, 100.0 and 200.0.
    std::snprintf(line, sizeof line, "%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f", s.ra, s.dec, s.mag, s.err,
                  2.5, 100.0, 200.0);
    text += line;
    text += lineEnd;
  }
  return text;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  // Binary mode writes the CR LF line ends exactly as given, with no newline translation; ReadText
  // likewise returns the raw bytes.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A database from per-star lists of (observation, mag, err); the star
// positions are those given, every cell at its star's position.
struct StarFixture {
  double ra, dec;
  // Pairs of observation index and magnitude.
  std::vector<std::pair<int, float>> cells;  // observation, mag
  int variable = 0;
};

// Each star's cells are appended as one contiguous block in the fixture's order, and counts holds
// each block's length, so star k's cells start at the sum of the earlier counts. meanMag starts as
// the first cell's magnitude (0 with no cells), and every cell gets the same error err.
inline PhotometryDatabase MakeDatabase(const std::string& field, const std::vector<double>& times,
                                       const std::vector<StarFixture>& stars, float err = 0.01f) {
  PhotometryDatabase db;
  db.fieldName = field;
  db.observationTimes = times;
  for (const StarFixture& fixture : stars) {
    DatabaseStar star;
    star.ra = fixture.ra;
    star.dec = fixture.dec;
    star.variable = fixture.variable;
    star.meanMag = fixture.cells.empty() ? 0.0f : fixture.cells.front().second;
    db.stars.push_back(star);
    db.counts.push_back(static_cast<int32_t>(fixture.cells.size()));
    for (auto [obs, mag] : fixture.cells) db.cells.push_back(DatabaseCell{fixture.ra, fixture.dec, mag, err, obs});
  }
  return db;
}

// What one command line printed and returned.
struct CliRun {
  int status;
  std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  // Both streams are captured into strings, so a test sees exactly what the command line printed
  // and its return status.
  int status = RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace morvane::testing
