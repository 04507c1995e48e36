/*
 * Tests the import-catalogs command, from words on the command line to files on disk.
 * ParseCommandLine turns the words into a ParsedCommandLine that holds either an error or a
 * CatalogueImportRequest plus a base folder. RunCommandLine then executes it, writing the report
 * to the out stream and failures and progress to the err stream, and returns an exit code. One
 * test runs create-apc on the imported files, so the import's output is checked by a command that
 * reads it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "reducer/catalogs/tests/catalogue_fixtures.h"
#include "reducer/run/command_line.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using kestrune_test::ScratchFolder;
using kestrune_test::TychoFields;
using kestrune_test::TychoLineText;

// Splits on whitespace only, with no quoting, so the test paths must not hold spaces.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The cases show the option rules. --tycho2 takes every word up to the next option, and a second
// --tycho2 appends to the list. NAME=value works like NAME value, and the = form carries a
// negative limit. Options may come in any order, and an absent --mag-limit stays empty rather than
// zero.
TEST(ImportCatalogsCommand, Arguments) {
  struct Case {
    const char* line;
    std::vector<std::string> tycho;
    std::string gcvs, out, base;
    std::optional<double> limit;
  };
  const Case cases[] = {
      {"import-catalogs --tycho2 a.gz b c --gcvs g.txt --out o --mag-limit 12.5", {"a.gz", "b", "c"}, "g.txt", "o", "",
       12.5},
      {"import-catalogs --base B --tycho2=a --gcvs=g --tycho2 b", {"a", "b"}, "g", "", "B", std::nullopt},
      {"import-catalogs --gcvs g", {}, "g", "", "", std::nullopt},
      {"import-catalogs --mag-limit=-1 --tycho2 catalog.dat", {"catalog.dat"}, "", "", "", -1.0},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine p = ParseCommandLine(Words(c.line));
    ASSERT_TRUE(p.error.empty()) << c.line << ": " << p.error;
    EXPECT_EQ(p.kind, CommandKind::ImportCatalogs) << c.line;
    const CatalogueImportRequest& r = p.importCatalogs.request;
    EXPECT_EQ(r.tychoFiles, c.tycho) << c.line;
    EXPECT_EQ(r.gcvsFile, c.gcvs) << c.line;
    EXPECT_EQ(r.outFolder, c.out) << c.line;
    EXPECT_EQ(p.importCatalogs.baseFolder, c.base) << c.line;
    EXPECT_EQ(r.magnitudeLimit, c.limit) << c.line;
  }
}

// Each usage error must appear both in the parsed error and on the err stream, and RunCommandLine
// must answer it with kExitUsage.
TEST(ImportCatalogsCommand, UsageErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"import-catalogs", "needs --tycho2 FILE... and/or --gcvs FILE"},
      {"import-catalogs --out o", "needs --tycho2"},
      {"import-catalogs --tycho2 --gcvs g", "--tycho2 needs at least one FILE"},
      {"import-catalogs --tycho2 a --gcvs", "--gcvs needs a value"},
      {"import-catalogs --tycho2 a --gcvs=", "--gcvs needs a FILE"},
      {"import-catalogs --gcvs a --gcvs b", "--gcvs given twice"},
      {"import-catalogs --tycho2 a --mag-limit bright", "--mag-limit: 'bright' is not a number"},
      {"import-catalogs --tycho2 a --frob", "unexpected argument '--frob'"},
  };
  for (const auto& [line, part] : cases) {
    const ParsedCommandLine p = ParseCommandLine(Words(line));
    EXPECT_NE(p.error.find(part), std::string::npos) << line << " -> '" << p.error << "'";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(p, out, err, nullptr), kExitUsage) << line;
    EXPECT_NE(err.str().find(part), std::string::npos) << line;
  }
}

// From nothing to an APC: import into the base folder's CATALOGS, then
// create-apc reads them.
TEST(ImportCatalogsCommand, ImportThenCreateApc) {
  ScratchFolder folder;
  const std::string base = folder / "base";
  // One Tycho-2 star at RA 30.1 degrees (30.1 / 15 = 2h 00m 24s) and Dec 40.2, plus one variable
  // at 01h 58m, +39 50'. Both lie near the 2:00 +40:00 centre that create-apc uses below.
  TychoFields star;
  star.mRAdeg = star.raDeg = "30.10000000";
  star.mDEdeg = star.deDeg = "40.20000000";
  star.pmRA = "12.5";
  star.pmDE = "-7.5";
  star.bt = "10.600";
  star.vt = "9.800";
  // The second line is not a record. It is reported with its file and line number as too short,
  // but it does not stop the import.
  kestrune_test::WriteGzip(folder / "tyc2.dat.07.gz", TychoLineText(star) + "\r\nnot a record\r\n");
  kestrune_test::WriteText(folder / "gcvs5.txt",
                           "010004 |U     And  |015800.00 +395000.0 |EA        | 11.0    | (0.40)     |            |V "
                           "|53820.      |     |   409.2   |38   |\r\n");

  std::ostringstream out, err;
  const std::string command = "import-catalogs --base " + base + " --tycho2 " + folder / "tyc2.dat.07.gz" +
                              " --gcvs " + folder / "gcvs5.txt";
  ASSERT_EQ(RunCommandLine(ParseCommandLine(Words(command)), out, err, nullptr), kExitSuccess) << err.str();
  EXPECT_NE(out.str().find("Tycho-2: 1 stars written to " + base + "/CATALOGS/tycho2.cat"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("GCVS: 1 variables written to " + base + "/CATALOGS/gcvs.cat"), std::string::npos);
  EXPECT_NE(out.str().find(folder / "tyc2.dat.07.gz" + " line 2: too short"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("Importing: 100%"), std::string::npos) << err.str();
  // One star takes 16 bytes; the window test gets 32 bytes for two.
  EXPECT_EQ(fs::file_size(base + "/CATALOGS/tycho2.cat"), 16u);

  std::ostringstream apcOut, apcErr;
  ASSERT_EQ(RunCommandLine(ParseCommandLine(Words("create-apc --base " + base +
                                                  " --name Test --ra 2:00 --dec 40:00 --box 6x4 --mag-limit 12")),
                           apcOut, apcErr, nullptr),
            kExitSuccess)
      << apcErr.str();
  // Each catalogue the import wrote is read back by create-apc, which finds one object from each.
  EXPECT_NE(apcOut.str().find("Extracted: 1 common stars and 1 variables."), std::string::npos) << apcOut.str();
  EXPECT_TRUE(fs::exists(base + "/APCs/test.apc"));
}

TEST(ImportCatalogsCommand, FailureGoesToTheErrorStream) {
  ScratchFolder folder;
  std::ostringstream out, err;
  const std::string missing = folder / "catalog.dat";
  const ParsedCommandLine p =
      ParseCommandLine(Words("import-catalogs --tycho2 " + missing + " --out " + folder / "CATALOGS"));
  EXPECT_EQ(RunCommandLine(p, out, err, nullptr), kExitFailure);
  // Failures carry the program name as a prefix and appear only on the err stream.
  EXPECT_NE(err.str().find("kestrune: Cannot open an input file: " + missing), std::string::npos) << err.str();
  EXPECT_EQ(out.str().find("Cannot open"), std::string::npos) << out.str();
  // Opening the input fails before the output folder is made, so a failed import leaves no empty
  // CATALOGS behind.
  EXPECT_FALSE(fs::exists(folder / "CATALOGS"));
}

TEST(ImportCatalogsCommand, InHelpText) {
  const std::string help = UsageText();
  EXPECT_NE(help.find("kestrune import-catalogs [--base DIR] --tycho2 FILE... --gcvs FILE [--out DIR] [--mag-limit L]"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrune
