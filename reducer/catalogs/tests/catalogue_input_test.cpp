/*
 * Checks that CatalogueInput splits plain and gzip files into the same lines, whatever line ends
 * they use, and that it flags cut or altered compressed data. The first two tests go through
 * ReadAll's Open-then-NextLine loop and then ask Failed, Error and BytesConsumed about the
 * finished read. The last test compares UncompressedSizeHint with FileSizeOnDisk.
 */
#include "reducer/catalogs/catalogue_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reducer/catalogs/tests/catalogue_fixtures.h"

namespace kestrune {
namespace {

using kestrune_test::ScratchFolder;

// A failed Open counts as a test failure, but reading still runs so the case also reports its own
// mismatch. Each view is copied into a string of its own before the next call.
std::vector<std::string> ReadAll(const std::string& path, CatalogueInput& input) {
  std::string error;
  EXPECT_TRUE(input.Open(path, error)) << error;
  std::vector<std::string> lines;
  std::string_view line;
  while (input.NextLine(line)) lines.emplace_back(line);
  return lines;
}

TEST(CatalogueInput, LinesOfPlainAndCompressedFiles) {
  ScratchFolder folder;
  const std::string longLine(3 << 20, 'x');  // longer than one read chunk
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "a|b\r\nc\r\n", {"a|b", "c"}},
      {"LF", "a|b\nc\n", {"a|b", "c"}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"empty lines kept", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"a line longer than the buffer", "a\n" + longLine + "\r\nb", {"a", longLine, "b"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    for (bool compressed : {false, true}) {
      const std::string path = folder / (compressed ? "input.gz" : "input.dat");
      if (compressed) kestrune_test::WriteGzip(path, c.text);
      else kestrune_test::WriteText(path, c.text);
      CatalogueInput input;
      // Each case is written both plain and gzip-compressed and must give the same lines, so where
      // the decompressor's chunks end must not change the split.
      EXPECT_EQ(ReadAll(path, input), c.lines) << c.what << (compressed ? " (gzip)" : "");
      EXPECT_FALSE(input.Failed()) << c.what << ": " << input.Error();
      // For gzip this is the compressed size on disk, so the count follows bytes read from the
      // file, not decompressed text.
      EXPECT_EQ(input.BytesConsumed(), FileSizeOnDisk(path)) << c.what;
    }
  }
}

TEST(CatalogueInput, TruncatedOrDamagedCompressedData) {
  ScratchFolder folder;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\r\n";
  kestrune_test::WriteGzip(folder / "whole.gz", text);
  const std::string whole = kestrune_test::ReadBytes(folder / "whole.gz");

  std::string damaged = whole;
  // Flips bits in 64 bytes starting a third of the way in. The mask is non-zero, so each of those
  // bytes changes.
  for (size_t i = whole.size() / 3; i < whole.size() / 3 + 64; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
  const std::pair<const char*, std::string> cases[] = {
      {"cut in the middle", whole.substr(0, whole.size() / 2)},
      {"cut before the trailer", whole.substr(0, whole.size() - 4)},
      {"bytes changed", damaged},
  };
  for (const auto& [what, bytes] : cases) {
    kestrune_test::WriteText(folder / "bad.gz", bytes);
    CatalogueInput input;
    ReadAll(folder / "bad.gz", input);
    EXPECT_TRUE(input.Failed()) << what;
    EXPECT_FALSE(input.Error().empty()) << what;
  }
}

TEST(CatalogueInput, MissingFileAndFolder) {
  ScratchFolder folder;
  CatalogueInput input;
  std::string error;
  EXPECT_FALSE(input.Open(folder / "nothing.dat", error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // The empty name leaves the folder itself, which Open must also refuse with a message.
  EXPECT_FALSE(input.Open(folder / "", error));
  EXPECT_FALSE(error.empty());
}

TEST(CatalogueInput, SizeHintOfCompressedFiles) {
  ScratchFolder folder;
  const std::string text(100000, 'y');
  kestrune_test::WriteGzip(folder / "a.gz", text);
  kestrune_test::WriteText(folder / "a.dat", text);
  EXPECT_EQ(UncompressedSizeHint(folder / "a.gz"), text.size());
  EXPECT_EQ(UncompressedSizeHint(folder / "a.dat"), text.size());
  // This shows the .gz really is smaller, so the first check cannot pass just by returning the
  // file size.
  EXPECT_LT(FileSizeOnDisk(folder / "a.gz"), text.size());
}

}  // namespace
}  // namespace kestrune
