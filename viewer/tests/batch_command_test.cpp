/*
 * Drives RunBatchCommand with argument lists and in-memory streams: no arguments or plain file
 * names give no status, which asks for the window, while the flag forms return exit codes. Usage
 * mistakes return kExitUsage with a usage text on the error stream, missing or unwritable files
 * return kExitFileError and name the file, and --header and --save-as are checked against the
 * files they read and write.
 */
#include "viewer/core/batch_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "viewer/core/header_cards.h"
#include "viewer/tests/test_fits_files.h"
#include "viewer/core/viewer_image.h"

namespace vantreel {
namespace {

using vantreel_test::Card;
using vantreel_test::MakeHeader;
using vantreel_test::ScratchFolder;
using vantreel_test::WriteFits;

// Runs the command on string streams and hands back both outputs, so each test can check what went
// to standard output and what to the error stream.
std::optional<int> RunBatch(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::ostringstream o, e;
  const auto status = RunBatchCommand(args, o, e);
  out = o.str();
  err = e.str();
  return status;
}

TEST(BatchCommand, PlainArgumentsAskForTheWindow) {
  std::string out, err;
  EXPECT_EQ(RunBatch({}, out, err), std::nullopt);
  EXPECT_EQ(RunBatch({"frame.fts"}, out, err), std::nullopt);
  EXPECT_EQ(RunBatch({"a.fts", "b.fts"}, out, err), std::nullopt);
}

TEST(BatchCommand, UsageErrorsReturnTwo) {
  // Wrong argument counts, an unsupported bit depth, unknown flags, --help with an extra argument,
  // and --short-header alone or before --header are all usage errors.
  const std::vector<std::vector<std::string>> cases = {
      {"--header"},
      {"--header", "a", "b"},
      {"--save-as", "8", "a", "b"},
      {"--save-as", "16", "a"},
      {"--save-as", "-64", "a", "b"},
      {"--bogus"},
      {"--help", "x"},
      {"--short-header"},
      {"--short-header", "--header", "a"}};
  for (const auto& args : cases) {
    std::string out, err;
    EXPECT_EQ(RunBatch(args, out, err), kExitUsage) << args[0];
    EXPECT_NE(err.find("usage:"), std::string::npos);
  }
  std::string out, err;
  // Alone, --help is no error: it exits with kExitOk, and the usage text, which names --save-as,
  // goes to standard output.
  EXPECT_EQ(RunBatch({"--help"}, out, err), kExitOk);
  EXPECT_NE(out.find("--save-as"), std::string::npos);
}

TEST(BatchCommand, HeaderPrintsNumberedRows) {
  const auto folder = ScratchFolder("batch-header");
  const auto file = folder / "h.fts";
  const auto cards = MakeHeader(16, 2, 1, {Card("OBJECT", "'SA98    '")}, 72);
  WriteFits(file, cards, 16, {1, 2});
  std::string out, err;
  ASSERT_EQ(RunBatch({"--header", file.string()}, out, err), kExitOk) << err;
  std::istringstream lines(out);
  std::string line;
  int n = 0;
  // Each output line is the 1-based row number, a tab, then the card as written; 72 lines in all
  // means every card of the 72-card header was printed.
  while (std::getline(lines, line)) {
    ++n;
    EXPECT_EQ(line, std::to_string(n) + "\t" + cards[n - 1]);
  }
  EXPECT_EQ(n, 72);
}

TEST(BatchCommand, UnreadableFilesReturnOne) {
  const auto folder = ScratchFolder("batch-missing");
  const auto good = folder / "g.fts";
  WriteFits(good, MakeHeader(16, 1, 1), 16, {3});
  std::string out, err;
  EXPECT_EQ(RunBatch({"--header", (folder / "none.fts").string()}, out, err), kExitFileError);
  EXPECT_NE(err.find("none.fts"), std::string::npos);
  EXPECT_EQ(RunBatch({"--save-as", "16", (folder / "none.fts").string(), (folder / "o.fts").string()},
                out, err),
            kExitFileError);
  // A readable input with an output folder that does not exist still fails with kExitFileError.
  EXPECT_EQ(RunBatch({"--save-as", "16", good.string(), (folder / "no" / "o.fts").string()}, out, err),
            kExitFileError);
  // The earlier run whose input was missing must not have created its output o.fts.
  EXPECT_FALSE(std::filesystem::exists(folder / "o.fts"));
}

TEST(BatchCommand, SaveAsConvertsLikeTheMenu) {
  const auto folder = ScratchFolder("batch-save");
  const auto in = folder / "in.fts";
  WriteFits(in, MakeHeader(32, 3, 1, {}, 72), 32, {40000, -7, 65535});
  struct Case {
    std::string bitpix;
    bool shortHeader;
    std::vector<float> expected;
    int cards;
  };
  // With BITPIX 16 the values 40000 and 65535 exceed 32767 and are clipped to it; the other types
  // keep them, and --short-header cuts the 72-card header to one block of 36 cards.
  const Case cases[] = {{"16", false, {32767, -7, 32767}, 72},  // clipped to the 16-bit range
                        {"-32", true, {40000, -7, 65535}, 36},
                        {"32", true, {40000, -7, 65535}, 36}};
  for (const Case& c : cases) {
    const auto out = folder / ("out" + c.bitpix + ".fts");
    std::vector<std::string> args = {"--save-as", c.bitpix, in.string(), out.string()};
    if (c.shortHeader) args.insert(args.begin(), "--short-header");
    std::string o, e;
    ASSERT_EQ(RunBatch(args, o, e), kExitOk) << e;
    ViewerImage back;
    ASSERT_EQ(LoadFitsIntoImage(out.string(), LoadOptions{}, back).status, LoadStatus::Ok);
    EXPECT_EQ(back.bitpix, std::stoi(c.bitpix));
    EXPECT_EQ(back.pixels, c.expected) << c.bitpix;
    EXPECT_EQ(back.cardCount, c.cards);
    std::string report;
    EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), 0) << report;
  }
}

}  // namespace
}  // namespace vantreel
