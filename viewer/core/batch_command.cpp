/*
 * Turns the viewer's command-line arguments into either "open the window" or a batch run with an
 * exit status. RunBatchCommand decides by looking for any "--" argument. "--batch" goes to
 * RunBatchFiles, which parses the command and its options, builds calibration masters when needed,
 * and then loads, changes and saves each file in place. The other commands (--help, --header,
 * --save-as) are handled inline. Every file goes through Load, which refuses unreadable or
 * truncated frames before anything is written.
 */
#include "viewer/core/batch_command.h"

#include <algorithm>

#include "common/command_arguments.h"
#include "viewer/core/batch_operations.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/header_cards.h"
#include "viewer/core/viewer_image.h"

namespace vantreel {

// Built from BatchCommandList, so the keyword rules in the usage text are always those of
// KeywordRules().
std::string BatchUsage() {
  return "usage: vantreel [FILE]\n"
         "       vantreel --header FILE\n"
         "       vantreel --save-as 16|32|-32 [--short-header] IN OUT\n"
         "       vantreel --batch COMMAND [--object TEXT] FILE...\n"
         "       vantreel --help\n"
         "With FILEs the window opens showing the first, the others in the file\n"
         "list; --header prints the header cards as the Header window holds them;\n"
         "--save-as writes IN to OUT with the chosen BITPIX as \"Save As FITS...\"\n"
         "does. --batch rewrites every FILE in place as the menu command of the\n"
         "same name does (each through a temporary file and a rename); exit 0\n"
         "when every file was processed, 1 otherwise. COMMAND is one of:\n" +
         BatchCommandList();
}

std::string BatchCommandList() {
  std::string list;
  for (const KeywordRuleInfo& info : KeywordRules()) {
    std::string name = info.commandName;
    // Pads each name to 26 columns so that the descriptions line up; resize also cuts a longer
    // name to 26.
    name.resize(26, ' ');
    list += "  " + name + "Keyword correction \"" + info.caption + "\"\n";
  }
  list +=
      "  add-object=TEXT           \"Add OBJECT\" with TEXT\n"
      "  kepcam                    \"KepCam convert\" (one-block headers)\n"
      "  alfosc                    \"ALFOSC convert\"\n"
      "  bin                       \"Bin All\" (2x2 binning)\n"
      "  tsc                       \"TSC Transform\" \"Apply to All\"\n"
      "  calibrate --dark D --flat F\n"
      "                            Calibration \"Apply to All\" with the masters\n"
      "                            made from the files D and F\n"
      "--object TEXT is the \"Object: \" text for ctk and tsc (default Unknown).\n";
  return list;
}

namespace {

int UsageError(std::ostream& err, const std::string& what) {
  return tellwyn::ReportUsageError(err, "vantreel", what, BatchUsage());
}

// Prints the failure and returns false; `result` is filled in either way.
bool Load(const std::string& path, ViewerImage& image, LoadResult& result, std::ostream& err) {
  result = LoadFitsIntoImage(path, LoadOptions{}, image);
  if (result.status != LoadStatus::Ok) {
    err << "vantreel: " << LoadFailureMessage(result, path) << "\n";
    return false;
  }
  // A batch never rewrites a frame whose data end early: the missing part
  // would be saved as zeros.
  if (result.truncated) {
    err << "vantreel: " << path << ": truncated: " << result.elementsRead << " of "
        << result.elementsExpected << " pixels present; left unchanged.\n";
    return false;
  }
  return true;
}

// --batch COMMAND [options] FILE...
int RunBatchFiles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // args[0] is "--batch" and args[1] is the command, so fewer than two arguments cannot name one.
  if (args.size() < 2) return UsageError(err, "--batch needs a COMMAND and FILEs");
  tellwyn::ArgumentCursor cursor(args);
  cursor.Take();  // --batch
  const std::string command = cursor.Take();
  BatchOperation operation;
  MasterFrames masters;
  std::string darkPath, flatPath;
  std::vector<std::string> files;
  // Every argument but these options is a file, even one starting with '-'.
  while (!cursor.Done()) {
    std::string error;
    if (cursor.TakeOption("--object", operation.objectText, error) ||
        cursor.TakeOption("--dark", darkPath, error) || cursor.TakeOption("--flat", flatPath, error)) {
      if (!error.empty()) return UsageError(err, error);
    } else {
      files.push_back(cursor.Take());
    }
  }
  // Rule names are checked first, so a rule whose name matches another command takes that
  // command's place.
  if (const auto rule = KeywordRuleByCommandName(command)) {
    operation.kind = BatchKind::KeywordCorrection;
    operation.rule = *rule;
  } else if (command.rfind("add-object=", 0) == 0) {
    operation.kind = BatchKind::AddObject;
    operation.objectText = command.substr(11);
  } else if (command == "kepcam") {
    operation.kind = BatchKind::KepCamConvert;
  } else if (command == "alfosc") {
    operation.kind = BatchKind::AlfoscConvert;
  } else if (command == "bin") {
    operation.kind = BatchKind::BinAll;
  } else if (command == "tsc") {
    operation.kind = BatchKind::TscTransform;
  } else if (command == "calibrate") {
    operation.kind = BatchKind::Calibrate;
    if (darkPath.empty() || flatPath.empty()) {
      return UsageError(err, "calibrate needs --dark D and --flat F");
    }
    // One image holds the dark and then the flat. Both masters are made before the file loop, so a
    // master that fails to load leaves every file unchanged.
    ViewerImage master;
    LoadResult loaded;
    if (!Load(darkPath, master, loaded, err)) return kExitFileError;
    MakeMasterDark(master.pixels, master.width, master.height, masters);
    if (!Load(flatPath, master, loaded, err)) return kExitFileError;
    MakeMasterFlat(master.pixels, master.width, master.height, masters);
    // `masters` lives until this function returns, so the pointer stays valid through the loop.
    operation.masters = &masters;
  } else {
    return UsageError(err, "unknown batch command \"" + command + "\"");
  }
  // Checked only after the command is known, since --dark and --flat are parsed for every command.
  if ((!darkPath.empty() || !flatPath.empty()) && operation.kind != BatchKind::Calibrate) {
    return UsageError(err, "--dark and --flat belong to calibrate");
  }
  if (files.empty()) return UsageError(err, "--batch needs at least one FILE");

  // Shared across files: KepCam switches it on at the first file, and every later save writes the
  // short header.
  bool shortHeader = false;
  bool allDone = true;
  std::size_t refused = 0;
  ViewerImage image;
  for (const std::string& file : files) {
    LoadResult loaded;
    if (!Load(file, image, loaded, err)) {
      allDone = false;
      ++refused;
      continue;
    }
    // The header rows are moved out of the load result; ApplyBatchStep edits them and
    // SaveImageInPlace writes them.
    std::vector<std::string> rows = std::move(loaded.cards);
    const BatchStepResult step = ApplyBatchStep(operation, image, rows, shortHeader);
    if (!step.ok) {
      err << "vantreel: " << step.message << "\n";
      allDone = false;
      ++refused;
      continue;
    }
    const WriteResult written = SaveImageInPlace(image, rows, shortHeader);
    if (written.status != WriteStatus::Ok) {
      err << "vantreel: " << SaveFailureMessage(written, file) << "\n";
      allDone = false;
      ++refused;
      continue;
    }
    // Clipping is only a warning: the file was written and still counts as processed.
    if (written.clippedPixels > 0) {
      err << "vantreel: " << file << ": " << ClippedPixelsMessage(written.clippedPixels, image.bitpix)
          << "\n";
    }
  }
  // The done message is printed even when files were refused, e.g. "... (2 of 5 files not
  // processed)", and the exit status then reports the failure.
  out << BatchDoneMessage(operation);
  if (refused > 0) out << " (" << refused << " of " << files.size() << " files not processed)";
  out << "\n";
  return allDone ? kExitOk : kExitFileError;
}

}  // namespace

std::optional<int> RunBatchCommand(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err) {
  // Only arguments starting with "--" count, so "vantreel a.fits", or a path starting with a
  // single '-', opens the window.
  const bool anyOption = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.size() > 1 && a[0] == '-' && a[1] == '-';
  });
  if (!anyOption) return std::nullopt;
  // --batch is recognised only as the first argument; elsewhere it ends in "unknown option" or a
  // count error below.
  if (args[0] == "--batch") return RunBatchFiles(args, out, err);

  // --short-header may appear anywhere; it is removed before the positional checks, and only
  // --save-as makes use of it.
  std::vector<std::string> rest;
  bool shortHeader = false;
  for (const std::string& a : args) {
    if (a == "--short-header") {
      shortHeader = true;
    } else {
      rest.push_back(a);
    }
  }
  // Only --short-header was given.
  if (rest.empty()) return UsageError(err, "--short-header needs --save-as");
  const std::string command = rest[0];

  if (command == "--help") {
    if (rest.size() != 1 || shortHeader) return UsageError(err, "--help takes no arguments");
    out << BatchUsage();
    return kExitOk;
  }

  if (command == "--header") {
    if (rest.size() != 2 || shortHeader) return UsageError(err, "--header takes one FILE");
    ViewerImage image;
    LoadResult loaded;
    if (!Load(rest[1], image, loaded, err)) return kExitFileError;
    // At most cardCount rows are printed, numbered from 1, as the Header window shows them.
    for (int r = 0; r < image.cardCount && r < static_cast<int>(loaded.cards.size()); ++r) {
      out << (r + 1) << '\t' << loaded.cards[r] << '\n';
    }
    // A failed write to `out`, such as a closed pipe, is reported through the exit status.
    return out.good() ? kExitOk : kExitFileError;
  }

  if (command == "--save-as") {
    if (rest.size() != 4) return UsageError(err, "--save-as takes BITPIX, IN and OUT");
    int bitpix = 0;
    if (rest[1] == "16") {
      bitpix = 16;
    } else if (rest[1] == "32") {
      bitpix = 32;
    } else if (rest[1] == "-32") {
      bitpix = -32;
    } else {
      return UsageError(err, "BITPIX must be 16, 32 or -32, not \"" + rest[1] + "\"");
    }
    ViewerImage image;
    LoadResult loaded;
    if (!Load(rest[2], image, loaded, err)) return kExitFileError;
    // The loaded image is retargeted to OUT with the new BITPIX; BSCALE and BZERO are passed on
    // from IN.
    image.bitpix = bitpix;
    image.path = rest[3];
    const std::vector<std::string> cards = PrepareRowsForSaveAs(
        loaded.cards, image.cardCount, bitpix, shortHeader, image.width, image.height);
    const WriteResult written = WriteFitsFile(image.path, cards, image.pixels.data(), image.width,
                                              image.height, image.bitpix, image.bscale, image.bzero);
    if (written.status != WriteStatus::Ok) {
      err << "vantreel: I/O Error! Unable to write file.\n" << image.path << ": " << written.detail
          << "\n";
      return kExitFileError;
    }
    if (written.clippedPixels > 0) {
      err << "vantreel: " << ClippedPixelsMessage(written.clippedPixels, bitpix) << "\n";
    }
    return kExitOk;
  }

  // The first argument is an unknown option, or a file name followed by options.
  return UsageError(err, "unknown option \"" + command + "\"");
}

}  // namespace vantreel
