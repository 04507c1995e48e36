// The command line over real synthetic frames: ReduceFrame and
// WritePhotometry behind the run loop, and "create-apc" over catalogue files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "reducer/reduction/apc_registry.h"
#include "reducer/run/command_line.h"
#include "reducer/run/tests/test_field.h"

namespace kestrune {
namespace {
namespace fs = std::filesystem;
using kestrune_test::SplitLines;

// Two reducible frames and, between them, one without DATE-OBS.
struct SyntheticNight : kestrune_test::SyntheticNight {
  SyntheticNight() : kestrune_test::SyntheticNight({"21:03:15", "", "22:10:00"}) {}
};

TEST(KestruneEndToEnd, ReduceCommandWritesOnePhtPerGoodFrame) {
  SyntheticNight night;
  ReduceArguments args;
  args.baseFolder = night.scratch.path();
  args.frames = night.frames;
  std::ostringstream out;
  const int status = RunReduceCommand(args, out, nullptr);
  const std::vector<std::string> lines = SplitLines(out.str());
  EXPECT_EQ(status, kExitFailure) << out.str();  // the frame without DATE-OBS gives no PHT
  EXPECT_EQ(kestrune_test::FilesEndingWith(night.scratch.path() + "night", ".pht").size(), 2u);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Frames reduced: 2 of 3, PHT files written: 2");
  // Each frame's block starts with its path and ends with the separator.
  std::vector<size_t> starts;
  for (size_t i = 0; i < lines.size(); ++i)
    for (const std::string& f : night.frames)
      if (lines[i] == f) starts.push_back(i);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], 0u);
  for (size_t k = 1; k < 3; ++k) EXPECT_EQ(lines[starts[k] - 1], kFrameSeparator);
  // The frame without a date is rejected with a header error.
  bool headerError = false;
  for (size_t i = starts[1]; i < starts[2]; ++i) headerError = headerError || lines[i].rfind("HEADER ERROR: ", 0) == 0;
  EXPECT_TRUE(headerError);
  // The swap file does not outlive the command.
  EXPECT_FALSE(fs::exists(night.scratch.path() + "swap.tmp"));

  // Only the good frames: every frame gives its PHT file.
  args.frames = {night.frames[0], night.frames[2]};
  std::ostringstream again;
  EXPECT_EQ(RunReduceCommand(args, again, nullptr), kExitSuccess) << again.str();
}

// Frames of one field and filter less than about 9 s apart share the JD
// part of their PHT name: within a run the later ones get "_2", "_3"
// instead of replacing the first, and a rerun replaces the files of the
// earlier run.
TEST(KestruneEndToEnd, PhtNamesThatCollideWithinARun) {
  kestrune_test::SyntheticNight night({"21:03:15", "21:03:15", "21:03:15"});
  ReduceArguments args;
  args.baseFolder = night.scratch.path();
  args.frames = night.frames;
  const std::string folder = night.scratch.path() + "night/";
  const std::vector<std::string> files = {"V_SYNTH1_3138.3776.pht", "V_SYNTH1_3138.3776_2.pht",
                                          "V_SYNTH1_3138.3776_3.pht"};
  const std::vector<std::string> names = {folder + files[0], folder + files[1], folder + files[2]};
  std::vector<std::string> firstRun;
  for (int run = 0; run < 2; ++run) {
    std::ostringstream out;
    EXPECT_EQ(RunReduceCommand(args, out, nullptr), kExitSuccess) << out.str();
    EXPECT_EQ(kestrune_test::FilesEndingWith(folder, ".pht"), files) << out.str();
    const std::string log = out.str();
    EXPECT_NE(log.find("PHT file name '" + names[0] + "' is already taken in this run: writing '" +
                       names[1] + "'"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("writing '" + names[2] + "'"), std::string::npos) << log;
    // Three different frames, three different files.
    std::vector<std::string> contents;
    for (const std::string& name : names) contents.push_back(kestrune_test::ReadFileBytes(name));
    EXPECT_NE(contents[0], contents[1]);
    EXPECT_NE(contents[1], contents[2]);
    if (run == 0) firstRun = contents;
    else EXPECT_EQ(contents, firstRun);  // replaced by the same results
  }
}

TEST(KestruneEndToEnd, ReduceDoesNotCreateAMistypedBaseFolder) {
  SyntheticNight night;
  ReduceArguments args;
  args.baseFolder = night.scratch.path() + "typo";
  args.frames = night.frames;
  std::ostringstream out;
  EXPECT_EQ(RunReduceCommand(args, out, nullptr), kExitUsage);
  EXPECT_EQ(out.str(), "kestrune: the base folder '" + night.scratch.path() + "typo/' does not exist\n");
  EXPECT_FALSE(fs::exists(night.scratch.path() + "typo"));
  EXPECT_TRUE(kestrune_test::FilesEndingWith(night.scratch.path() + "night", ".pht").empty());
}

TEST(KestruneEndToEnd, ZippedFrameIsReducedBesideItsArchive) {
  SyntheticNight night;
  const std::string zip = night.scratch.path() + "night/zipped.zip";
  ASSERT_TRUE(kestrune_test::WriteZip(zip, {{"inner/f1.fits", kestrune_test::ReadFileBytes(night.frames[0])},
                                            {"f2.fits", kestrune_test::ReadFileBytes(night.frames[1])}}));
  ReduceArguments args;
  args.baseFolder = night.scratch.path();
  args.settings.options.nameByImage = 1;  // PHT named after the selected file
  args.frames = {zip};
  std::ostringstream out;
  EXPECT_EQ(RunReduceCommand(args, out, nullptr), kExitSuccess) << out.str();
  EXPECT_TRUE(fs::exists(night.scratch.path() + "night/zipped.pht")) << out.str();
}

TEST(KestruneEndToEnd, CreateApcFromTheCatalogueFiles) {
  kestrune_test::ScratchFolder scratch;
  const fs::path demo = fs::path(KESTRUNE_SOURCE_DIR) / "demo/rtand/CATALOGS";
  ASSERT_TRUE(fs::exists(demo / "tycho2.cat")) << demo;
  CreateApcArguments args;
  args.baseFolder = scratch.path();
  args.request.fieldName = "RTAnd";
  args.request.raHours = 23;
  args.request.raMinutes = 11;
  args.request.raTenths = 2;
  args.request.decDegrees = 53;
  args.request.decMinutes = 2;
  args.request.boxWidth = 6;
  args.request.boxHeight = 4;
  args.request.magnitudeLimit = 10;

  // Without CATALOGS: status 1 and the creator's message with the full path.
  std::ostringstream out, err;
  EXPECT_EQ(RunCreateApcCommand(args, out, err), kExitFailure);
  EXPECT_NE(err.str().find("Cannot open files!"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(scratch.path() + "CATALOGS/tycho2.cat"), std::string::npos) << err.str();

  fs::create_directories(scratch.path() + "CATALOGS");
  fs::copy(demo, scratch.path() + "CATALOGS", fs::copy_options::recursive);
  std::ostringstream out2, err2;
  EXPECT_EQ(RunCreateApcCommand(args, out2, err2), kExitSuccess) << err2.str();
  EXPECT_EQ(out2.str().rfind("Extracted: ", 0), 0u) << out2.str();
  const std::string apc = scratch.path() + "APCs/rtand.apc";
  ASSERT_TRUE(fs::exists(apc));
  EXPECT_NE(out2.str().find(apc), std::string::npos);
  EXPECT_EQ(SplitLines(kestrune_test::ReadFileBytes(apc))[0], "RTAnd 23h11m12s  53d 2m 0s");
  const std::vector<ApcRegistryEntry> registry = LoadApcRegistry(scratch.path() + "APCs/");
  ASSERT_EQ(registry.size(), 1u);
  EXPECT_EQ(registry[0].name, "RTAnd");
  EXPECT_NEAR(registry[0].ra, 23.0 + 11.2 / 60.0, 1e-9);
  EXPECT_NEAR(registry[0].dec, 53.0 + 2.0 / 60.0, 1e-9);
}

// Creating an APC never destroys work: the cases that must leave the disk as
// it was, and the forced replacement that keeps the comparison marks.
TEST(KestruneEndToEnd, CreateApcNeverDestroysWork) {
  kestrune_test::ScratchFolder scratch;
  fs::create_directories(scratch.path() + "CATALOGS");
  fs::copy(fs::path(KESTRUNE_SOURCE_DIR) / "demo/rtand/CATALOGS", scratch.path() + "CATALOGS",
           fs::copy_options::recursive);
  CreateApcArguments args;
  args.baseFolder = scratch.path();
  args.request.fieldName = "RTAND";
  args.request.raHours = 23;
  args.request.raMinutes = 11;
  args.request.decDegrees = 53;
  {
    std::ostringstream out, err;
    ASSERT_EQ(RunCreateApcCommand(args, out, err), kExitSuccess) << err.str();
  }
  const std::string apc = scratch.path() + "APCs/rtand.apc";
  // The user marks the first star row c.
  std::string marked = kestrune_test::ReadFileBytes(apc);
  const size_t firstRowEnd = marked.find("\r\n", marked.find("\r\n") + 2);
  ASSERT_NE(firstRowEnd, std::string::npos);
  marked[firstRowEnd - 1] = 'c';
  {
    std::ofstream write(apc, std::ios::binary);
    write << marked;
  }

  struct Case {
    const char* what;
    std::string base;
    std::string name;
    bool force;
    int status;
    std::string errorPart;
  } cases[] = {
      {"an existing file is not replaced without --force", scratch.path(), "RTAND", false,
       kExitFailure, "The APC file '" + apc + "' already exists! Use --force"},
      {"a name with a blank is refused", scratch.path(), "RT AND", false, kExitUsage,
       "may not contain blanks"},
      {"a name with a tab is refused", scratch.path(), "RT\tAND", false, kExitUsage,
       "may not contain blanks"},
      {"a mistyped base folder is not created", scratch.path() + "typo", "RTAND", true, kExitUsage,
       "The base folder '" + scratch.path() + "typo/' does not exist!"},
  };
  for (const Case& c : cases) {
    args.baseFolder = c.base;
    args.request.fieldName = c.name;
    args.force = c.force;
    std::ostringstream out, err;
    EXPECT_EQ(RunCreateApcCommand(args, out, err), c.status) << c.what;
    EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << c.what << ": " << err.str();
    EXPECT_EQ(kestrune_test::ReadFileBytes(apc), marked) << c.what;
    EXPECT_FALSE(fs::exists(scratch.path() + "typo")) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() + "APCs"), fs::directory_iterator()), 1)
        << c.what;
  }

  // --force replaces it; the marked star is in the new file and keeps its c.
  args.baseFolder = scratch.path();
  args.request.fieldName = "RTAND";
  args.force = true;
  std::ostringstream out, err;
  EXPECT_EQ(RunCreateApcCommand(args, out, err), kExitSuccess) << err.str();
  EXPECT_NE(out.str().find("Kept 1 of 1 comparison star marks of the old file."), std::string::npos)
      << out.str();
  EXPECT_EQ(kestrune_test::ReadFileBytes(apc), marked);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// Every file of a folder with its bytes, by name.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = kestrune_test::ReadFileBytes(entry.path().string());
  return contents;
}

// Frames reduced side by side give the files and the log of a run of one
// frame after the other, byte for byte: good frames, a rejected one, a
// zipped one, two frames 3 s apart that get the same PHT name (the later
// one in frame order is renamed) and, with DAT files on, a frame whose DAT
// file cannot be written (which switches DAT files off for the frames after
// it).
TEST(KestruneEndToEnd, ParallelRunEqualsSerialRunByteForByte) {
  kestrune_test::SyntheticNight night(
      {"20:00:00", "20:20:00", "20:20:03", "", "20:40:00", "21:00:00", "21:20:00", "21:40:00", "22:00:00"});
  const std::string zipped = night.scratch.path() + "night/z9.zip";
  ASSERT_TRUE(kestrune_test::WriteZip(zipped, {{"inner.fits", kestrune_test::ReadFileBytes(night.frames[0])}}));
  std::vector<std::string> frames = night.frames;
  frames.erase(frames.begin());  // its time only comes in through the archive
  frames.insert(frames.begin() + 3, zipped);
  fs::create_directories(fs::path(frames[5]).replace_extension(".dat"));  // a folder in the DAT file's place

  std::map<int, std::pair<std::string, std::map<std::string, std::string>>> runs;
  for (int jobs : {1, 2, 3}) {
    for (const auto& entry : fs::directory_iterator(night.scratch.path() + "night")) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".pht" || (ext == ".dat" && !entry.is_directory())) fs::remove(entry.path());
    }
    ReduceArguments args;
    args.baseFolder = night.scratch.path();
    args.frames = frames;
    args.jobs = jobs;
    std::string why;
    ASSERT_TRUE(AssignSettingText("writeXyDat=1", args.settings, why)) << why;
    std::ostringstream out;
    RunReduceCommand(args, out, nullptr);
    runs[jobs] = {out.str(), FolderContents(night.scratch.path() + "night")};
  }
  const auto& serial = runs[1];
  // The serial run itself shows what is compared: PHT files of the good
  // frames, DAT files only before the failed one, the rejected frame's error.
  int pht = 0, dat = 0;
  for (const auto& [name, bytes] : serial.second) {
    pht += name.size() > 4 && name.substr(name.size() - 4) == ".pht";
    dat += name.size() > 4 && name.substr(name.size() - 4) == ".dat" && !bytes.empty();
  }
  EXPECT_EQ(pht, 8) << serial.first;
  EXPECT_EQ(dat, 4) << serial.first;  // frames 1, 2, 4 and 5 of the list; the 6th fails, the rest get none
  EXPECT_NE(serial.first.find("I/O ERROR: Cannot open output XY DAT file!"), std::string::npos);
  EXPECT_NE(serial.first.find("HEADER ERROR: "), std::string::npos);
  EXPECT_NE(serial.first.find("is already taken in this run: writing '"), std::string::npos);
  EXPECT_NE(serial.first.find("Frames reduced: 8 of 9, PHT files written: 8"), std::string::npos);
  for (int jobs : {2, 3}) {
    EXPECT_EQ(runs[jobs].first, serial.first) << jobs << " jobs";
    EXPECT_TRUE(runs[jobs].second == serial.second) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace kestrune
