// Runs the fitsinfo executable on small files written here and checks what
// it prints and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests/fits_test_files.h"

namespace {

namespace fs = std::filesystem;
using fits_test::BigEndian;
using fits_test::Card;
using fits_test::Header;
using fits_test::KeyCard;

// exitCode stays -1 when popen fails or the tool does not exit normally.
struct ToolRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

ToolRun RunFitsInfo(const std::string& arguments) {
  // stderr is discarded, so lines holds only stdout, split at newlines.
  const std::string command = std::string("\"") + FITSINFO_PATH + "\" " + arguments + " 2>/dev/null";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::string text;
  char chunk[4096];
  std::size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  return run;
}

// The "key: value" lines of one file's description (first occurrence wins).
std::map<std::string, std::string> Keys(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> keys;
  for (const std::string& line : lines) {
    const auto colon = line.find(": ");
    // Splits at the first ": "; emplace keeps the first value of a repeated key, so with several
    // files only the first description counts unless the lines are sliced first.
    if (colon != std::string::npos) keys.emplace(line.substr(0, colon), line.substr(colon + 2));
  }
  return keys;
}

class FitsInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name gives each test process its own folder.
    folder_ = fs::path(::testing::TempDir()) / ("fitsinfo_test_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  fs::path folder_;
};

// Header pads the eight cards to one 36-card block, so the tests expect cards: 36. With BZERO
// 32768, the stored values -32768, -32767, 0, 32767, 100 and -100 become 0, 1, 32768, 65535, 32868
// and 32668.
std::string ThreeByTwoUnsigned() {
  return Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "16"), KeyCard("NAXIS", "2"), KeyCard("NAXIS1", "3"),
                 KeyCard("NAXIS2", "2"), KeyCard("BZERO", "32768"), KeyCard("OBJECT", "'M 31'"), Card("END")}) +
         BigEndian<std::int16_t>({-32768, -32767, 0, 32767, 100, -100});
}

TEST_F(FitsInfo, DescribesAFileKeyByKey) {
  const std::string path = Write("a.fits", ThreeByTwoUnsigned());
  const ToolRun run = RunFitsInfo("--pixels \"" + path + "\"");
  EXPECT_EQ(run.exitCode, 0);
  // The sum 163840 over 6 pixels gives the mean 27306.6667 at %.9g.
  const std::vector<std::string> expected = {
      "file: " + path, "status: 0", "bitpix: 16", "naxis1: 3", "naxis2: 2", "bscale: 1", "bzero: 32768",
      "cards: 36", "elements_read: 6", "min: 0", "max: 65535", "mean: 27306.6667", "sum: 163840",
      // pixels row by row
      "0", "1", "32768", "65535", "32868", "32668"};
  EXPECT_EQ(run.lines, expected);
}

TEST_F(FitsInfo, CardsAndViewerMode) {
  const std::string bytes =
      Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "8"), KeyCard("NAXIS", "0"), Card("END")}) +
      Header({KeyCard("XTENSION", "'IMAGE'"), KeyCard("BITPIX", "-32"), KeyCard("NAXIS", "1"),
              KeyCard("NAXIS1", "2"), Card("END")}) +
      BigEndian<float>({1.5f, -2.25f});
  const std::string path = Write("ext.fits", bytes);

  const ToolRun viewer = RunFitsInfo("--viewer --cards \"" + path + "\"");
  EXPECT_EQ(viewer.exitCode, 0);
  auto keys = Keys(viewer.lines);
  // Viewer mode follows into the extension. Status shows the primary header's single block, and
  // the values come from the 1-D float image (naxis2 1). The card count covers both 36-card
  // headers, and the sum is 1.5 - 2.25.
  EXPECT_EQ(keys["status"], "1");
  EXPECT_EQ(keys["bitpix"], "-32");
  EXPECT_EQ(keys["naxis2"], "1");
  EXPECT_EQ(keys["cards"], "72");
  EXPECT_EQ(keys["sum"], "-0.75");
  int cardLines = 0;
  // Counts the output lines of exactly 80 characters, which each printed card is.
  for (const std::string& line : viewer.lines) cardLines += line.size() == 80;
  EXPECT_EQ(cardLines, 72);
  EXPECT_NE(std::find(viewer.lines.begin(), viewer.lines.end(), KeyCard("XTENSION", "'IMAGE'")),
            viewer.lines.end());

  // The reducer's reading stops at the data-less primary: nothing to read.
  const ToolRun reducer = RunFitsInfo("\"" + path + "\"");
  // NAXIS 0 expects no elements, so reading none counts as complete and the exit status is 0.
  EXPECT_EQ(reducer.exitCode, 0);
  keys = Keys(reducer.lines);
  EXPECT_EQ(keys["status"], "0");
  EXPECT_EQ(keys["bitpix"], "8");
  EXPECT_EQ(keys["elements_read"], "0");
}

TEST_F(FitsInfo, FailuresGiveExitStatusOneButEveryFileIsDescribed) {
  const std::string good = Write("good.fits", ThreeByTwoUnsigned());
  const std::string fullFile = ThreeByTwoUnsigned();
  const std::string truncated = Write("short.fits", fullFile.substr(0, fullFile.size() - 5));
  // 1000 bytes end inside the first 2880-byte header block.
  const std::string cutHeader = Write("cut.fits", fullFile.substr(0, 1000));
  const std::string missing = (folder_ / "missing.fits").string();
  // The header alone: refused before a pixel buffer is allocated.
  const std::string headerOnly = Write("header_only.fits", fullFile.substr(0, 2880));

  struct Case {
    std::string path;
    std::string status;
    std::string elements;
  };
  // The truncated file expects status 0 with 3 whole elements. An empty status skips the status
  // and element checks: the missing file prints "status: error: ...", which the last check
  // accepts.
  for (const Case& c : {Case{truncated, "0", "3"}, Case{cutHeader, "-202", "0"}, Case{missing, "", ""},
                       Case{headerOnly, "0", "0"}}) {
    const ToolRun run = RunFitsInfo("\"" + good + "\" \"" + c.path + "\"");
    EXPECT_EQ(run.exitCode, 1) << c.path;
    // The good file comes first and is complete.
    auto blank = std::find(run.lines.begin(), run.lines.end(), "");
    ASSERT_NE(blank, run.lines.end());
    auto first = Keys(std::vector<std::string>(run.lines.begin(), blank));
    EXPECT_EQ(first["elements_read"], "6");
    auto second = Keys(std::vector<std::string>(blank + 1, run.lines.end()));
    EXPECT_EQ(second["file"], c.path);
    if (!c.status.empty()) {
      EXPECT_EQ(second["status"], c.status);
      EXPECT_EQ(second["elements_read"], c.elements);
    }
    EXPECT_TRUE(second.count("error") || second["status"].rfind("error", 0) == 0) << c.path;
  }
  // Two complete files give exit status 0, so the status 1 above comes from the second file alone.
  EXPECT_EQ(RunFitsInfo("\"" + good + "\" \"" + good + "\"").exitCode, 0);
}

TEST(FitsInfoSample, BuildSampleIsReadInFull) {
  const ToolRun run = RunFitsInfo("\"" SAMPLE_FITS_PATH "\"");
  ASSERT_EQ(run.exitCode, 0);
  auto keys = Keys(run.lines);
  EXPECT_EQ(keys["naxis1"], "64");
  EXPECT_EQ(keys["naxis2"], "48");
  // 64 x 48 = 3072 pixels.
  EXPECT_EQ(keys["elements_read"], "3072");
  // Sky near 1000 counts with stars well above it.
  EXPECT_GE(std::stod(keys["min"]), 970.0);
  EXPECT_GT(std::stod(keys["max"]), 40000.0);
  // mean and sum are printed to 9 significant digits, so mean times the count matches the sum only
  // to within rounding.
  EXPECT_NEAR(std::stod(keys["mean"]) * 3072, std::stod(keys["sum"]), 1.0);
}

}  // namespace
