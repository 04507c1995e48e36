/*
 * Tests AddObservations end to end inside a temporary folder. Each test writes synthetic PHT
 * files, adds them, and then either loads the resulting DBE files with LoadDatabase or compares
 * them byte for byte. The fixture creates the folder tree under the temporary home. Add rebuilds
 * the field registry from the DBE folder before every call, so each selection sees what earlier
 * calls stored. The tests cover creating and merging, duplicate observations, equivalence of
 * batched and one-by-one adding, refused field names, broken PHT files, a corrupt database and
 * case-sensitive field names.
 */
#include <gtest/gtest.h>

#include "common/angle_units.h"
#include "database/core/add_observations.h"
#include "database/core/dbe_file.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::PhtStar;
using testing::PhtText;
using testing::ReadText;
using testing::RecordingSink;
using testing::TempFolder;
using testing::WriteText;

class MorvaneAddObservations : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty first argument with a home under the temporary folder keeps every created folder
    // inside it; an ASSERT failure in SetUp stops the test before the body runs.
    folders = ChooseFolders({}, dir.path() / "home");
    ASSERT_TRUE(CreateFolders(folders));
  }

  // A PHT file of a synthetic field: `n` stars on a grid (about 20 pixels
  // apart at 2"/pixel), jittered by less than a pixel, every `skip`-th star
  // left out.
  fs::path Pht(const std::string& name, const std::string& field, double jd, int n, int skip, unsigned seed) {
    // A fixed seed makes the file depend only on its arguments, so the same call twice writes
    // identical text.
    std::mt19937 rng(seed);
    // The jitter is ±0.5 arcsec expressed in degrees; it is divided by 15 before being added to
    // the RA in hours.
    std::uniform_real_distribution<double> jitter(-0.5 / 3600, 0.5 / 3600);
    std::vector<PhtStar> stars;
    for (int i = 0; i < n; ++i) {
      // The dropped stars depend on the seed. For example, skip 7 with seed 2 leaves out stars 2,
      // 9, 16 and so on, so the files of one field cover different subsets.
      if (skip > 0 && i % skip == static_cast<int>(seed % skip)) continue;
      // Ten stars per Dec row, rows 40 arcsec apart. The RA step is 40 arcsec divided by 15 for
      // time and by cos 30° for the field's Dec, so columns are also 40 arcsec apart on the sky.
      double dec = 30.0 + (i / 10) * 40.0 / 3600;
      double ra = 5.0 + (i % 10) * 40.0 / 3600 / 15 / std::cos(30.0 * tellwyn::kPi / 180);
      // Magnitudes rise 0.1 per star; the jitter scaled by 100 adds at most about 0.014 mag.
      stars.push_back({ra + jitter(rng) / 15, dec + jitter(rng), 10.0 + i * 0.1 + jitter(rng) * 100, 0.01});
    }
    fs::path path = dir.path() / name;
    WriteText(path, PhtText(field, jd, 30.0, 2.0, stars));
    return path;
  }

  std::vector<AddFileResult> Add(const std::vector<fs::path>& files) {
    // The registry is re-read from disk on each call, so a second Add sees databases that the
    // first one created.
    FieldRegistry registry = RefreshRegistry(folders.dbeFolder);
    DatabaseSettings settings;
    return AddObservations(files, folders, registry, settings, sink);
  }

  TempFolder dir;
  MorvaneFolders folders;
  RecordingSink sink;
};

TEST_F(MorvaneAddObservations, FirstFileCreatesTheSecondMergesInOneSelection) {
  // b has the earlier JD but comes second. The expected times are the JDs less 2450000, in
  // ascending order.
  auto results = Add({Pht("a.pht", "V_NEW", 2453001.25, 30, 0, 1), Pht("b.pht", "V_NEW", 2453000.75, 30, 0, 2)});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].stored);
  EXPECT_TRUE(results[1].stored);
  EXPECT_TRUE(sink.messages.empty());
  PhotometryDatabase db;
  DatabaseSettings settings;
  ASSERT_TRUE(LoadDatabase(folders.dbeFolder / "V_NEW.dbe", db, settings, sink));
  EXPECT_EQ(db.fieldName, "V_NEW");
  EXPECT_EQ(db.StarCount(), 30);  // every star identified
  EXPECT_EQ(db.observationTimes, (std::vector<double>{3000.75, 3001.25}));
  // Every star was matched in both files, so each one has exactly two cells.
  for (int32_t c : db.counts) EXPECT_EQ(c, 2);
  // Progress: the share of files started, then the title restored.
  EXPECT_EQ(sink.progress, (std::vector<int>{0, 0, 50}));
  EXPECT_EQ(sink.progressTexts.front(), "Adding " + (dir.path() / "a.pht").string());
  EXPECT_EQ(sink.titles.back(), "Morvane");
  ASSERT_EQ(RefreshRegistry(folders.dbeFolder).size(), 1u);
}

TEST_F(MorvaneAddObservations, SameFileTwiceIsStoredOnce) {
  fs::path a = Pht("a.pht", "V_D", 2453001.25, 10, 0, 1);
  fs::path b = Pht("b.pht", "V_D", 2453002.25, 10, 0, 2);
  // b appears twice in one selection; only its first copy may be stored.
  auto results = Add({a, b, b});
  EXPECT_TRUE(results[0].stored);
  EXPECT_TRUE(results[1].stored);
  EXPECT_FALSE(results[2].stored);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].caption, "Message");
  EXPECT_EQ(sink.messages[0].text, "Observation already exists in database. File skipped.");
  // And again in a later selection.
  results = Add({a});
  EXPECT_FALSE(results[0].stored);
  EXPECT_EQ(sink.messages.size(), 2u);
  PhotometryDatabase db;
  DatabaseSettings settings;
  ASSERT_TRUE(LoadDatabase(folders.dbeFolder / "V_D.dbe", db, settings, sink));
  EXPECT_EQ(db.ObservationCount(), 2);
}

// Merging a selection in memory must give the same file as loading,
// merging and saving file by file.
TEST_F(MorvaneAddObservations, BatchedSelectionIsByteIdenticalToFileByFile) {
  // 3.pht is written twice with the same field, JD and seed, so its second copy (index 7) is a
  // duplicate. g.pht belongs to another field, which checks that two databases are built side by
  // side.
  std::vector<fs::path> files = {
      Pht("1.pht", "V_F", 2453005.5, 60, 7, 1), Pht("2.pht", "V_F", 2453001.5, 60, 7, 2),
      Pht("3.pht", "V_F", 2453003.5, 60, 7, 3), Pht("g.pht", "R_G", 2453003.5, 20, 0, 4),
      Pht("4.pht", "V_F", 2453002.5, 60, 7, 5), Pht("5.pht", "V_F", 2453009.5, 60, 5, 6),
      Pht("6.pht", "V_F", 2453000.5, 60, 3, 7), Pht("3.pht", "V_F", 2453003.5, 60, 7, 3),
      Pht("7.pht", "V_F", 2453004.5, 60, 7, 8), Pht("8.pht", "V_F", 2453007.5, 60, 7, 9),
  };
  auto batched = Add(files);
  std::string batchedBytes = ReadText(folders.dbeFolder / "V_F.dbe");
  std::string batchedOther = ReadText(folders.dbeFolder / "R_G.dbe");

  // The DBE folder is emptied so that the file-by-file pass starts from nothing.
  fs::remove_all(folders.dbeFolder);
  fs::create_directory(folders.dbeFolder);
  std::vector<bool> single;
  // Each file is added in its own selection, so each one loads, merges and saves the database on
  // its own.
  for (const fs::path& f : files) single.push_back(Add({f})[0].stored);

  EXPECT_EQ(ReadText(folders.dbeFolder / "V_F.dbe"), batchedBytes);
  EXPECT_EQ(ReadText(folders.dbeFolder / "R_G.dbe"), batchedOther);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(batched[i].stored, single[i]) << i;
  EXPECT_FALSE(batched[7].stored);  // the repeated file

  PhotometryDatabase db;
  DatabaseSettings settings;
  ASSERT_TRUE(LoadDatabase(folders.dbeFolder / "V_F.dbe", db, settings, sink));
  // Nine V_F files minus the repeated one leave eight observations.
  EXPECT_EQ(db.ObservationCount(), 8);
  EXPECT_TRUE(std::is_sorted(db.observationTimes.begin(), db.observationTimes.end()));
}

TEST_F(MorvaneAddObservations, CreateThenMergeFileByFileMatchesTheSelection) {
  fs::path a = Pht("a.pht", "V_M", 2453004.5, 40, 6, 1), b = Pht("b.pht", "V_M", 2453002.5, 40, 6, 2);
  Add({a, b});
  std::string selection = ReadText(folders.dbeFolder / "V_M.dbe");
  fs::remove(folders.dbeFolder / "V_M.dbe");

  PhtObservation first, second;
  ASSERT_EQ(ReadPhtFile(a, first), PhtStatus::Ok);
  ASSERT_EQ(ReadPhtFile(b, second), PhtStatus::Ok);
  FieldRegistry registry;
  DatabaseSettings settings;
  // A non-zero offset checks that CreateDatabase resets it to 0.
  settings.magnitudeOffset = 3.0f;
  ASSERT_TRUE(CreateDatabase(first, folders, registry, settings, sink));
  EXPECT_EQ(settings.magnitudeOffset, 0.0f);
  ASSERT_EQ(registry.size(), 1u);
  // registry[0] is the entry that CreateDatabase added for the new field.
  ASSERT_TRUE(MergeObservation(registry[0], second, settings, sink));
  EXPECT_EQ(ReadText(folders.dbeFolder / "V_M.dbe"), selection);
  // Merging the same observation again must fail and leave the file unchanged.
  EXPECT_FALSE(MergeObservation(registry[0], second, settings, sink));
  EXPECT_TRUE(sink.HasMessage("Message", "Observation already exists in database. File skipped."));
  EXPECT_EQ(ReadText(folders.dbeFolder / "V_M.dbe"), selection);
}

TEST_F(MorvaneAddObservations, FieldNamesThatWouldLeaveTheFolderAreRefused) {
  // Each name holds a path separator, a parent reference, a backslash or a colon.
  for (const char* field : {"../evil", "a/b", "..", "V\\x", "V:A"}) {
    fs::path file = dir.path() / "bad.pht";
    WriteText(file, PhtText(field, 2453001.5, 30.0, 2.0, {{5.0, 30.0, 10.0, 0.01}}));
    RecordingSink local;
    FieldRegistry registry;
    DatabaseSettings settings;
    auto results = AddObservations({file}, folders, registry, settings, local);
    EXPECT_FALSE(results[0].stored) << field;
    EXPECT_TRUE(local.HasMessage(kErrorCaption, "cannot be used as a file name")) << field;
  }
  // No file may appear in the DBE folder, above it, or under a name that escaped the folder.
  EXPECT_TRUE(fs::is_empty(folders.dbeFolder));
  EXPECT_FALSE(fs::exists(folders.dbeFolder.parent_path() / "evil.dbe"));
  EXPECT_FALSE(fs::exists(dir.path() / "evil.dbe"));
}

TEST_F(MorvaneAddObservations, BrokenPhtFileIsRefusedAndNothingStored) {
  std::string text = PhtText("V_B", 2453001.5, 30.0, 2.0, {{5.0, 30.0, 10.0, 0.01}, {5.1, 30.0, 11.0, 0.01}});
  fs::path shortFile = dir.path() / "short.pht";
  // The text is cut just before the second star row, so the file ends before NSTARS rows.
  WriteText(shortFile, text.substr(0, text.rfind("   5.1")));
  fs::path badItem = dir.path() / "item.pht";
  std::string bad = text;
  // The second star's magnitude becomes a word, so a row item is not a number.
  bad.replace(bad.rfind("11.0000"), 7, "eleven!");
  WriteText(badItem, bad);
  // missing.pht is never written, so opening it fails.
  auto results = Add({shortFile, badItem, dir.path() / "missing.pht"});
  for (const auto& r : results) EXPECT_FALSE(r.stored);
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, shortFile.string()));
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, badItem.string()));
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, "Could not open file!"));
  EXPECT_TRUE(fs::is_empty(folders.dbeFolder));
}

TEST_F(MorvaneAddObservations, CorruptDatabaseOfTheFieldIsNotOverwritten) {
  // The garbage DBE file must make adding fail and must stay byte for byte as it was.
  WriteText(folders.dbeFolder / "V_C.dbe", "not a database");
  auto results = Add({Pht("a.pht", "V_C", 2453001.5, 5, 0, 1)});
  EXPECT_FALSE(results[0].stored);
  EXPECT_TRUE(sink.HasMessage(kErrorCaption, "Could not load database file"));
  EXPECT_EQ(ReadText(folders.dbeFolder / "V_C.dbe"), "not a database");
}

TEST_F(MorvaneAddObservations, LetterCaseMakesADifferentField) {
  // The two names differ only in letter case and must make two separate databases.
  Add({Pht("a.pht", "V_Case", 2453001.5, 5, 0, 1), Pht("b.pht", "V_CASE", 2453002.5, 5, 0, 2)});
  FieldRegistry registry = RefreshRegistry(folders.dbeFolder);
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_NE(FindField(registry, "V_Case"), nullptr);
  EXPECT_NE(FindField(registry, "V_CASE"), nullptr);
}

}  // namespace
}  // namespace morvane
