/*
 * Tests ParseApcHeaderLine, which turns a header line into a name, an RA in hours and a Dec in
 * degrees. They also test LoadApcRegistry and FindApcEntry on real files. The fixture gives each
 * test its own temporary folder, removed before and after the test, that the tests fill with
 * Write.
 */
#include "reducer/reduction/apc_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class ApcRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders apart across parallel runs and across tests.
    folder_ = fs::temp_directory_path() /
              ("kestrune_apc_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears anything left from an earlier run that crashed before TearDown.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode writes "\r\n" exactly as given.
    std::ofstream out(folder_ / name, std::ios::binary);
    out << text;
  }
  fs::path folder_;
};

TEST(ParseApcHeaderLine, FieldCentreTable) {
  struct Case {
    const char* line;
    const char* name;
    double ra, dec;
  };
  // Worked RA: 0h42m44s = 42/60 + 44/3600 = 0.712222 h. Worked Dec: 41d16m9s = 41 + 16/60 + 9/3600
  // = 41.269167 degrees.
  const Case cases[] = {
      {"M31  0h42m44s  41d16m 9s", "M31", 0.712222, 41.269167},
      {"SA98  6h52m 6s  -5d30m 0s\r", "SA98", 6.868333, -5.5},
      {"NEAR -0h 0m 0s  -0d30m 0s", "NEAR", 0.0, -0.5},     // sign on a zero degree field
      {"RT_And 23h11m 6s  53d 1m30s", "RT_And", 23.185, 53.025},
      {"DAMAGED this is not a centre", "DAMAGED", 0.0, 0.0},  // name only
      {"ONLYRA 12h30m 0s", "ONLYRA", 12.5, 0.0},
      {"HUGE 12h 0m 0s -2147483648d 0m 0s", "HUGE", 12.0, 0.0},  // no int to negate
      {"WIDE 12h 0m 0s 1234567d 0m 0s", "WIDE", 12.0, 0.0},
  };
  for (const Case& c : cases) {
    ApcRegistryEntry entry;
    ASSERT_TRUE(ParseApcHeaderLine(c.line, entry)) << c.line;
    EXPECT_EQ(entry.name, c.name);
    EXPECT_NEAR(entry.ra, c.ra, 1e-6) << c.line;
    EXPECT_NEAR(entry.dec, c.dec, 1e-6) << c.line;
  }
  ApcRegistryEntry entry;
  // A line with no name is rejected.
  EXPECT_FALSE(ParseApcHeaderLine("   ", entry));
  EXPECT_FALSE(ParseApcHeaderLine("", entry));
}

TEST(ParseApcHeaderLine, LongNameIsKeptWhole) {
  const std::string name(300, 'X');
  ApcRegistryEntry entry;
  ASSERT_TRUE(ParseApcHeaderLine(name + "  1h 0m 0s  10d 0m 0s", entry));
  EXPECT_EQ(entry.name, name);
  EXPECT_NEAR(entry.dec, 10.0, 1e-12);
}

TEST_F(ApcRegistryTest, LoadsApcFilesInNameOrderAndIgnoresOthers) {
  Write("b_field.apc", "BETA  1h 0m 0s  10d 0m 0s\r\n  1  2 3 ...\r\n");
  Write("a_field.apc", "ALPHA  2h30m 0s  -20d30m 0s\r\n");
  Write("c_upper.APC", "GAMMA  3h 0m 0s  30d 0m 0s\n");
  Write("notes.txt", "DELTA  4h 0m 0s  40d 0m 0s\n");
  Write("empty.apc", "");
  fs::create_directories(folder_ / "folder.apc");
  const auto registry = LoadApcRegistry(folder_.string());
  ASSERT_EQ(registry.size(), 3u);
  EXPECT_EQ(registry[0].name, "ALPHA");
  EXPECT_EQ(registry[1].name, "BETA");
  EXPECT_EQ(registry[2].name, "GAMMA");
  EXPECT_EQ(fs::path(registry[0].path), folder_ / "a_field.apc");
  EXPECT_NEAR(registry[0].ra, 2.5, 1e-12);
  EXPECT_NEAR(registry[0].dec, -20.5, 1e-12);
}

TEST_F(ApcRegistryTest, DuplicateNamesBothEnteredFirstOneFound) {
  Write("x1.apc", "SA98  6h52m 0s  -0d15m 0s\n");
  Write("x2.apc", "SA98  7h 0m 0s  1d 0m 0s\n");
  Write("x3.apc", "sa98  7h 0m 0s  1d 0m 0s\n");
  const auto registry = LoadApcRegistry(folder_.string());
  ASSERT_EQ(registry.size(), 3u);
  // The first match in registry order wins. Lookup is case-sensitive and needs the exact name,
  // with no prefix match and no trailing space.
  EXPECT_EQ(FindApcEntry(registry, "SA98"), 0);
  EXPECT_EQ(FindApcEntry(registry, "sa98"), 2);
  EXPECT_EQ(FindApcEntry(registry, "SA9"), -1);
  EXPECT_EQ(FindApcEntry(registry, "SA98 "), -1);
}

TEST_F(ApcRegistryTest, MoreThan256FilesAreAllEntered) {
  for (int i = 0; i < 300; ++i) {
    char name[32];
    // Zero padding makes name order equal to i, so F299 sits at index 299.
    std::snprintf(name, sizeof name, "f%03d.apc", i);
    Write(name, "F" + std::to_string(i) + "  1h 0m 0s  1d 0m 0s\n");
  }
  const auto registry = LoadApcRegistry(folder_.string());
  ASSERT_EQ(registry.size(), 300u);
  EXPECT_EQ(FindApcEntry(registry, "F299"), 299);
}

TEST_F(ApcRegistryTest, EmptyOrMissingFolderGivesEmptyRegistry) {
  EXPECT_TRUE(LoadApcRegistry(folder_.string()).empty());
  EXPECT_TRUE(LoadApcRegistry((folder_ / "missing").string()).empty());
  // An empty registry gives -1.
  EXPECT_EQ(FindApcEntry({}, "UNKNOWN"), -1);
}

}  // namespace
}  // namespace kestrune
