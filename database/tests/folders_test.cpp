/*
 * Tests how Morvane chooses and creates its DBE and VARIABLES folders, which field names it
 * accepts, and how it lists .dbe files. ChooseFolders takes a program folder and an optional home
 * option. The home option wins; a writable program folder comes next; otherwise it uses the user
 * data folder under XDG_DATA_HOME. CreateFolders then makes the chosen folders, and
 * RefreshRegistry with FindField lists the fields and looks them up.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "database/core/folders.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteText;

TEST(MorvaneFolders, HomeOptionWinsAndFoldersAreCreated) {
  TempFolder dir;
  // The home path does not exist yet, so ChooseFolders picks the home option without needing the
  // folder to be there.
  MorvaneFolders folders = ChooseFolders(dir.path(), dir / "elsewhere" / "deep");
  EXPECT_EQ(folders.dbeFolder, dir / "elsewhere" / "deep" / "DBEs");
  EXPECT_EQ(folders.variablesFolder, dir / "elsewhere" / "deep" / "VARIABLES");
  ASSERT_TRUE(CreateFolders(folders));
  EXPECT_TRUE(fs::is_directory(folders.dbeFolder));
  EXPECT_TRUE(fs::is_directory(folders.variablesFolder));
  EXPECT_TRUE(CreateFolders(folders));  // existing folders are fine
}

TEST(MorvaneFolders, WritableProgramFolderIsUsed) {
  TempFolder dir;
  MorvaneFolders folders = ChooseFolders(dir.path(), std::nullopt);
  EXPECT_EQ(folders.dbeFolder, dir / "DBEs");
  EXPECT_EQ(folders.variablesFolder, dir / "VARIABLES");
}

TEST(MorvaneFolders, UnwritableProgramFolderFallsBackToTheUserDataFolder) {
  TempFolder dir;
  // The old value may be null, so it is kept apart from the saved copy; that way the variable can
  // be restored or unset at the end.
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  EXPECT_EQ(UserDataFolder(), dir / "data" / "Tellwyn" / "Morvane");
  // A program folder that does not exist counts as unwritable, so the choice falls back to the XDG
  // user data folder checked just above.
  MorvaneFolders folders = ChooseFolders(dir / "no-such-program-folder", std::nullopt);
  EXPECT_EQ(folders.dbeFolder, dir / "data" / "Tellwyn" / "Morvane" / "DBEs");
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

TEST(MorvaneFolders, FolderThatCannotBeCreatedIsReported) {
  TempFolder dir;
  // A plain file stands where the home folder should be, so DBEs cannot be created under it, and
  // the reported error must name that folder.
  WriteText(dir / "file", "x");
  std::string error;
  EXPECT_FALSE(CreateFolders(ChooseFolders({}, dir / "file"), &error));
  EXPECT_NE(error.find("DBEs"), std::string::npos);
}

TEST(MorvaneFolders, SafeFieldNames) {
  // Letters, digits, '_', '-', '.' and '+' are allowed; a single character is enough.
  for (const char* ok : {"V_SA98", "R_NGC-7000", "B_M67.2", "I_a+b", "x"}) EXPECT_TRUE(IsSafeFieldName(ok)) << ok;
  for (const char* bad :
       {"", "../x", "..", "a/b", "/abs", "a\\b", "V..A", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a b",
        "a\tb", "a\x01"})
    EXPECT_FALSE(IsSafeFieldName(bad)) << bad;
  // 54 characters is the longest name accepted.
  EXPECT_TRUE(IsSafeFieldName(std::string(54, 'A')));
  EXPECT_FALSE(IsSafeFieldName(std::string(55, 'A')));
}

TEST(MorvaneRegistry, ListsDbeFilesSortedWithoutLimit) {
  TempFolder dir;
  // 300 files are written in descending order, so the sorted result shows that sorting happened
  // and that no count limit applies.
  for (int i = 299; i >= 0; --i) WriteText(dir / ("F" + std::to_string(1000 + i) + ".dbe"), "");
  // An upper-case extension still counts, and the path keeps its case.
  WriteText(dir / "V_A.DBE", "");
  WriteText(dir / "notes.txt", "");
  // A temporary save file, a non-.dbe file and a directory ending in .dbe are all skipped, which
  // leaves 300 + 1 entries.
  WriteText(dir / "V_A.dbe.saving-abc123", "");
  fs::create_directory(dir / "folder.dbe");
  FieldRegistry registry = RefreshRegistry(dir.path());
  ASSERT_EQ(registry.size(), 301u);
  EXPECT_EQ(registry.front().name, "F1000");
  EXPECT_EQ(registry.front().path, dir / "F1000.dbe");
  EXPECT_EQ(registry.back().name, "V_A");
  EXPECT_EQ(registry.back().path, dir / "V_A.DBE");
  EXPECT_EQ(FindField(registry, "folder"), nullptr);
  // Lookup by name is case-sensitive: "v_a" does not find "V_A".
  EXPECT_EQ(FindField(registry, "v_a"), nullptr);
  ASSERT_NE(FindField(registry, "F1299"), nullptr);
  EXPECT_EQ(FindField(registry, "F1299")->path, dir / "F1299.dbe");
  // A missing folder gives an empty registry, not an error.
  EXPECT_TRUE(RefreshRegistry(dir / "missing").empty());
}

}  // namespace
}  // namespace morvane
