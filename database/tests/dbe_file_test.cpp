/*
 * Tests the binary database file: saving, loading, encoding and decoding in memory, the text
 * header, the derived minimum point count, star names, and how damaged files and failed saves are
 * handled. A hand-built byte image pins the layout: a 64-byte NUL-padded text header, then
 * little-endian star and observation counts, per-star cell counts, observation times, 32-byte star
 * records and 32-byte cell records. Each load or save reports to a RecordingSink, whose messages
 * and status panels the tests check. Refused loads must leave the target database and settings as
 * they were, and failed saves must leave the old file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "database/core/dbe_file.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::ReadText;
using testing::RecordingSink;
using testing::TempFolder;
using testing::WriteText;

// Bytes from hexadecimal digit pairs; blanks are ignored.
std::string Hex(const std::string& text) {
  // Blanks are dropped first so digit pairs may be grouped freely; a trailing odd digit is ignored
  // because the loop needs two digits left.
  std::string digits, out;
  for (char c : text)
    if (c != ' ') digits.push_back(c);
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// In the second cell the star's values appear in other fields, so a layout that swapped fields
// would fail the byte comparison.
PhotometryDatabase GoldenDatabase() {
  PhotometryDatabase db;
  db.fieldName = "V_A";
  db.counts = {2};
  db.observationTimes = {0.0, 1.5};
  DatabaseStar star;
  star.ra = 1.5;
  star.dec = -0.25;
  star.meanMag = 10.25f;
  star.sigmaMag = 0.5f;
  star.variable = 1;
  // Set to -1, the value a load gives every star, so this database compares equal to what is read
  // back.
  star.gridRow = -1;
  db.stars = {star};
  db.cells = {DatabaseCell{1.5, -0.25, 10.25f, 0.5f, 0}, DatabaseCell{0.0, 1.5, 0.5f, 10.25f, 1}};
  return db;
}

// The header text is the field name, a blank and the offset right-aligned in eight places with
// four decimals, then NUL padding to 64 bytes.
std::string GoldenBytes() {
  std::string header = "V_A  -0.2500";
  header.resize(64, '\0');
  return header +
         Hex("01 00 00 00  02 00 00 00"                      // nStars, nObs
             "02 00 00 00"                                   // counts
             "00 00 00 00 00 00 00 00  00 00 00 00 00 00 F8 3F"  // times 0.0, 1.5
             // star: ra 1.5, dec -0.25, meanMag 10.25, sigma 0.5, variable 1, gridRow -1
             "00 00 00 00 00 00 F8 3F  00 00 00 00 00 00 D0 BF  00 00 24 41  00 00 00 3F  01 00 00 00  FF FF FF FF"
             // cell 0: ra 1.5, dec -0.25, mag 10.25, err 0.5, observation 0, reserved
             "00 00 00 00 00 00 F8 3F  00 00 00 00 00 00 D0 BF  00 00 24 41  00 00 00 3F  00 00 00 00  00 00 00 00"
             // cell 1: ra 0, dec 1.5, mag 0.5, err 10.25, observation 1, reserved
             "00 00 00 00 00 00 00 00  00 00 00 00 00 00 F8 3F  00 00 00 3F  00 00 24 41  01 00 00 00  00 00 00 00");
}

TEST(MorvaneDbeFile, WritesTheLayoutByteForByte) {
  TempFolder dir;
  RecordingSink sink;
  DatabaseSettings settings;
  // The offset reaches the file only through the header text, here as "-0.2500".
  settings.magnitudeOffset = -0.25f;
  ASSERT_TRUE(SaveDatabase(dir / "V_A.dbe", GoldenDatabase(), settings, sink));
  EXPECT_EQ(ReadText(dir / "V_A.dbe"), GoldenBytes());
  EXPECT_TRUE(sink.messages.empty());
}

TEST(MorvaneDbeFile, ReadsTheHandBuiltFile) {
  TempFolder dir;
  WriteText(dir / "g.dbe", GoldenBytes());
  RecordingSink sink;
  DatabaseSettings settings;
  PhotometryDatabase db;
  ASSERT_TRUE(LoadDatabase(dir / "g.dbe", db, settings, sink));
  PhotometryDatabase want = GoldenDatabase();
  EXPECT_EQ(db.fieldName, "V_A");
  EXPECT_FLOAT_EQ(settings.magnitudeOffset, -0.25f);
  // The minimum is half the largest per-star count, so a largest count of 2 gives 1.
  EXPECT_EQ(settings.minDataPoints, 1);  // largest count 2
  EXPECT_EQ(db.counts, want.counts);
  EXPECT_EQ(db.observationTimes, want.observationTimes);
  ASSERT_EQ(db.cells.size(), 2u);
  EXPECT_EQ(db.cells[1].dec, 1.5);
  EXPECT_EQ(db.cells[1].err, 10.25f);
  EXPECT_EQ(db.cells[1].observation, 1);
  EXPECT_EQ(db.stars[0].variable, 1);
  EXPECT_EQ(db.stars[0].sigmaMag, 0.5f);
  // A load reports the cell total in status panel 6.
  EXPECT_EQ(sink.status[6], "NCELLS: 2");
}

TEST(MorvaneDbeFile, EmptyDatabaseIs72BytesAndLoadsEmpty) {
  TempFolder dir;
  RecordingSink sink;
  PhotometryDatabase empty;
  empty.fieldName = "R_EMPTY";
  DatabaseSettings settings;
  ASSERT_TRUE(SaveDatabase(dir / "e.dbe", empty, settings, sink));
  std::string bytes = ReadText(dir / "e.dbe");
  // No stars and no observations leave only the 64-byte header and the two 4-byte counts.
  ASSERT_EQ(bytes.size(), 72u);
  // Reading through c_str stops at the first NUL, leaving just the header text: "R_EMPTY", a blank
  // and "  0.0000".
  EXPECT_EQ(std::string(bytes.c_str()), "R_EMPTY   0.0000");

  // The target starts full and with a stale minimum, so the asserts below show that a load
  // replaces everything, including setting the minimum to 0.
  PhotometryDatabase db = GoldenDatabase();
  settings.minDataPoints = 7;
  ASSERT_TRUE(LoadDatabase(dir / "e.dbe", db, settings, sink));
  EXPECT_EQ(db.fieldName, "R_EMPTY");
  EXPECT_EQ(db.StarCount(), 0);
  EXPECT_EQ(db.ObservationCount(), 0);
  EXPECT_EQ(db.CellCount(), 0);
  EXPECT_EQ(settings.minDataPoints, 0);
}

TEST(MorvaneDbeFile, RoundTripKeepsEveryValueAndResetsGridRows) {
  // A fixed seed makes the random values the same on every run; exact equality holds because
  // doubles and floats are written in binary.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  PhotometryDatabase db;
  db.fieldName = "B_NGC7000";
  for (int o = 0; o < 5; ++o) db.observationTimes.push_back(3000.0 + o * 1.25 + u(rng) * 1e-3);
  for (int k = 0; k < 6; ++k) {
    // gridRow is 7 here; the load gives -1, so grid rows do not survive a round trip.
    DatabaseStar s{20.0 + u(rng), 44.0 + u(rng), float(12 + u(rng)), float(0.1 + 0.05 * u(rng)), k % 2, 7};
    db.stars.push_back(s);
    // Counts cycle 1..5 and back to 1, and each star gets that many cells with observations 0 up
    // to count-1.
    db.counts.push_back(k % 5 + 1);
    for (int c = 0; c <= k % 5; ++c)
      db.cells.push_back(DatabaseCell{s.ra + 1e-5 * u(rng), s.dec + 1e-5 * u(rng), float(12 + u(rng)),
                                      float(0.01 + 0.001 * u(rng)), c});
  }
  TempFolder dir;
  RecordingSink sink;
  DatabaseSettings settings;
  settings.magnitudeOffset = 1.5f;
  ASSERT_TRUE(SaveDatabase(dir / "r.dbe", db, settings, sink));
  PhotometryDatabase back;
  DatabaseSettings loaded;
  ASSERT_TRUE(LoadDatabase(dir / "r.dbe", back, loaded, sink));
  EXPECT_EQ(back.fieldName, db.fieldName);
  EXPECT_EQ(loaded.magnitudeOffset, 1.5f);
  // Largest count 5, and 5/2 truncates to 2.
  EXPECT_EQ(loaded.minDataPoints, 2);  // largest count 5
  EXPECT_EQ(back.counts, db.counts);
  EXPECT_EQ(back.observationTimes, db.observationTimes);
  ASSERT_EQ(back.stars.size(), db.stars.size());
  for (size_t k = 0; k < db.stars.size(); ++k) {
    EXPECT_EQ(back.stars[k].ra, db.stars[k].ra);
    EXPECT_EQ(back.stars[k].dec, db.stars[k].dec);
    EXPECT_EQ(back.stars[k].meanMag, db.stars[k].meanMag);
    EXPECT_EQ(back.stars[k].sigmaMag, db.stars[k].sigmaMag);
    EXPECT_EQ(back.stars[k].variable, db.stars[k].variable);
    EXPECT_EQ(back.stars[k].gridRow, -1);
  }
  ASSERT_EQ(back.cells.size(), db.cells.size());
  for (size_t c = 0; c < db.cells.size(); ++c) {
    EXPECT_EQ(back.cells[c].ra, db.cells[c].ra);
    EXPECT_EQ(back.cells[c].dec, db.cells[c].dec);
    EXPECT_EQ(back.cells[c].mag, db.cells[c].mag);
    EXPECT_EQ(back.cells[c].err, db.cells[c].err);
    EXPECT_EQ(back.cells[c].observation, db.cells[c].observation);
  }
}

TEST(MorvaneDbeFile, HeaderTextParsing) {
  struct Case {
    std::string header;
    std::string field;
    float offset;
  };
  const Case cases[] = {
      {std::string("V_SA98   1.5000\0garbage 9.0", 27), "V_SA98", 1.5f},
      {"V_SA98", "V_SA98", 0.0f},
      {"I_M67  -0.2500", "I_M67", -0.25f},
      {"R_X words", "R_X", 0.0f},
  };
  for (const Case& c : cases) {
    std::string bytes = c.header;
    bytes.resize(64, '\0');
    // Eight zero bytes give zero stars and zero observations, so each case is a complete empty
    // file.
    bytes += std::string(8, '\0');
    PhotometryDatabase db;
    // Preset to a value no case expects, so every case must overwrite it.
    float offset = 99.0f;
    ASSERT_EQ(DecodeDatabase(bytes, db, offset), DbeStatus::Ok) << c.header;
    EXPECT_EQ(db.fieldName, c.field);
    EXPECT_FLOAT_EQ(offset, c.offset) << c.header;
  }
  EXPECT_EQ(FormatDbeHeader("V_A", -0.25f), "V_A  -0.2500");
  EXPECT_EQ(FormatDbeHeader("V_A", 12.5f), "V_A  12.5000");
}

TEST(MorvaneDbeFile, MinDataPointsFromLargestCount) {
  const std::pair<std::vector<int32_t>, int> cases[] = {
      {{}, 0}, {{1, 1}, 0}, {{2}, 1}, {{3, 31, 4}, 15}, {{100}, 50}, {{101}, 50}, {{500, 1}, 50}};
  for (const auto& [counts, want] : cases) EXPECT_EQ(MinDataPointsForCounts(counts), want);
}

TEST(MorvaneDbeFile, StarNames) {
  struct Case {
    double ra, dec;
    const char* name;
  };
  const Case cases[] = {
      {5.5, -0.25, "053000-001500"},
      {23.99999, 10.0, "235959+100000"},
      {0.0, 0.0, "000000+000000"},
      {12.5, 45.75, "123000+454500"},
      {1.0 + 2.0 / 60 + 3.5 / 3600, -(89.0 + 59.0 / 60 + 59.9 / 3600), "010203-895959"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatStarName(c.ra, c.dec), c.name) << c.ra << " " << c.dec;
}

// Corrupt images of the golden file: each must be refused, leaving the
// database and settings in memory as they were.
TEST(MorvaneDbeFile, RefusesTruncatedAndCorruptFiles) {
  const std::string good = GoldenBytes();
  // Overwrites four bytes at offset with value in little-endian order, as the file stores its
  // integers.
  auto withInt = [&](size_t offset, int32_t value) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", "", "truncated"},
      {"header only", good.substr(0, 64), "truncated"},
      {"cut in the counts", good.substr(0, 74), "truncated"},
      {"cut in the stars", good.substr(0, 100), "truncated"},
      {"cut in the last cell", good.substr(0, good.size() - 1), "truncated"},
      {"negative star count", withInt(64, -1), "damaged"},
      {"negative observation count", withInt(68, -3), "damaged"},
      {"negative cell count", withInt(72, -2), "damaged"},
      {"huge star count", withInt(64, 0x7FFFFFFF), "truncated"},
      {"trailing bytes", good + "xyz", "damaged"},
      {"cell of an unknown observation", withInt(good.size() - 8, 5), "damaged"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    WriteText(dir / "bad.dbe", c.bytes);
    RecordingSink sink;
    // Both targets are loaded with distinctive values so that any partial write before the refusal
    // would show.
    PhotometryDatabase db = GoldenDatabase();
    db.fieldName = "KEEP";
    DatabaseSettings settings;
    settings.minDataPoints = 9;
    settings.magnitudeOffset = 0.75f;
    EXPECT_FALSE(LoadDatabase(dir / "bad.dbe", db, settings, sink)) << c.what;
    EXPECT_EQ(db.fieldName, "KEEP") << c.what;
    EXPECT_EQ(db.CellCount(), 2) << c.what;
    EXPECT_EQ(settings.minDataPoints, 9) << c.what;
    EXPECT_EQ(settings.magnitudeOffset, 0.75f) << c.what;
    EXPECT_TRUE(sink.HasMessage(kErrorCaption, c.message)) << c.what;
  }
}

TEST(MorvaneDbeFile, StarWithMoreCellsThanObservationsIsRefusedWithItsTexts) {
  // Two stars, one observation; star 1 claims 2 cells.
  PhotometryDatabase db = MakeDatabase("V_X", {1.0}, {{1.0, 1.0, {{0, 10.0f}}}, {2.0, 2.0, {{0, 11.0f}}}});
  db.counts[1] = 2;
  db.cells.push_back(db.cells[1]);
  std::string bytes;
  ASSERT_EQ(EncodeDatabase(db, 0.0f, bytes), DbeStatus::Ok);
  TempFolder dir;
  WriteText(dir / "x.dbe", bytes);
  RecordingSink sink;
  PhotometryDatabase target;
  DatabaseSettings settings;
  EXPECT_FALSE(LoadDatabase(dir / "x.dbe", target, settings, sink));
  // The texts a refused load leaves: status panel 5, a single "SOFTWARE FAILURE" message and an
  // empty target.
  EXPECT_EQ(sink.status[5], "2  1  2");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].caption, "I/O Error!");
  EXPECT_EQ(sink.messages[0].text, "SOFTWARE FAILURE");
  EXPECT_EQ(target.StarCount(), 0);
}

TEST(MorvaneDbeFile, MissingFileGivesTheLoadMessage) {
  TempFolder dir;
  RecordingSink sink;
  PhotometryDatabase db;
  DatabaseSettings settings;
  EXPECT_FALSE(LoadDatabase(dir / "none.dbe", db, settings, sink));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].caption, "I/O Error!");
  EXPECT_EQ(sink.messages[0].text, "Could not open database file for loading");
}

// The header holds at most 63 characters before its NUL, so a 60-character name cannot be written
// and the save fails before the existing file is touched.
TEST(MorvaneDbeFile, TooLongFieldNameIsNotSavedAndKeepsTheOldFile) {
  TempFolder dir;
  RecordingSink sink;
  DatabaseSettings settings;
  ASSERT_TRUE(SaveDatabase(dir / "a.dbe", GoldenDatabase(), settings, sink));
  PhotometryDatabase db = GoldenDatabase();
  db.fieldName = std::string(60, 'F');
  EXPECT_FALSE(SaveDatabase(dir / "a.dbe", db, settings, sink));
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, "Could not open database file for saving."));
  PhotometryDatabase back;
  ASSERT_TRUE(LoadDatabase(dir / "a.dbe", back, settings, sink));
  EXPECT_EQ(back.fieldName, "V_A");
  // The longest name that fits: 54 characters, a blank and 8 for the offset.
  db.fieldName = std::string(54, 'F');
  EXPECT_TRUE(SaveDatabase(dir / "a.dbe", db, settings, sink));
}

// Saves killed part-way leave "<name>.saving-XXXXXX" files; the next save
// of that database removes them, and nothing else.
TEST(MorvaneDbeFile, SaveRemovesTheLeftoversOfKilledSaves) {
  TempFolder dir;
  const std::vector<std::string> leftovers = {"V_A.dbe.saving-abc123", "V_A.dbe.saving-Zz9Qq1"};
  // A leftover must match "<name>.saving-" followed by exactly six letters or digits and be a
  // regular file; each entry here misses one of these.
  const std::vector<std::string> others = {
      "V_B.dbe.saving-abc123",    // another database's
      "V_A.dbe.saving-abc12",     // not a temporary name: five characters
      "V_A.dbe.saving-abc1234",   // seven
      "V_A.dbe.saving-abc.12",    // not letters and digits
      "V_A.dbe.bak",  "notes.txt",
  };
  for (const std::string& name : leftovers) WriteText(dir / name, "half a database");
  for (const std::string& name : others) WriteText(dir / name, "keep me");
  std::filesystem::create_directory(dir / "V_A.dbe.saving-folder");  // a folder is never removed
  RecordingSink sink;
  DatabaseSettings settings;
  ASSERT_TRUE(SaveDatabase(dir / "V_A.dbe", GoldenDatabase(), settings, sink));
  for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const std::string& name : others) EXPECT_EQ(ReadText(dir / name), "keep me") << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "V_A.dbe.saving-folder"));
  PhotometryDatabase back;
  ASSERT_TRUE(LoadDatabase(dir / "V_A.dbe", back, settings, sink));
  EXPECT_EQ(back.fieldName, "V_A");
}

// Makes `folder` unwritable, also for the superuser where the file system
// allows immutable folders. False when that is impossible here.
bool MakeUnwritable(const std::filesystem::path& folder) {
  ::chmod(folder.c_str(), 0555);
  // chmod alone is enough unless the process ignores permission bits, as the superuser does.
  if (::access(folder.c_str(), W_OK) != 0) return true;
  // The immutable flag also stops the superuser; its errors are hidden and a non-zero exit means
  // the file system or the process cannot set it.
  std::string command = "chattr +i '" + folder.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  // Creating a file is the only reliable proof; if it succeeds the folder is still writable and
  // the caller must skip.
  std::FILE* probe = std::fopen((folder / "probe").c_str(), "w");
  if (probe) {
    std::fclose(probe);
    return false;
  }
  return true;
}

void MakeWritable(const std::filesystem::path& folder) {
  // The immutable flag is cleared before chmod, because an immutable folder also refuses a mode
  // change.
  std::string command = "chattr -i '" + folder.string() + "' 2>/dev/null";
  (void)std::system(command.c_str());
  ::chmod(folder.c_str(), 0755);
}

TEST(MorvaneDbeFile, SaveIntoReadOnlyFolderKeepsTheOldFile) {
  TempFolder dir;
  std::filesystem::path folder = dir / "ro";
  std::filesystem::create_directory(folder);
  RecordingSink sink;
  DatabaseSettings settings;
  ASSERT_TRUE(SaveDatabase(folder / "V_A.dbe", GoldenDatabase(), settings, sink));
  const std::string before = ReadText(folder / "V_A.dbe");
  // Restores write access before skipping so the temporary folder can still be removed.
  if (!MakeUnwritable(folder)) {
    MakeWritable(folder);
    GTEST_SKIP() << "cannot make a folder read-only here";
  }
  PhotometryDatabase changed = GoldenDatabase();
  changed.observationTimes[1] = 7.0;
  bool saved = SaveDatabase(folder / "V_A.dbe", changed, settings, sink);
  // The file and the entry count are read while the folder is still read-only; write access is
  // restored before any check so that a failing check cannot leave an unremovable folder.
  std::string after = ReadText(folder / "V_A.dbe");
  auto entries = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  MakeWritable(folder);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, "Could not open database file for saving."));
  EXPECT_EQ(after, before);
  // Only V_A.dbe remains, so the failed save created no temporary file.
  EXPECT_EQ(entries, 1);  // no temporary file left behind
}

}  // namespace
}  // namespace morvane
