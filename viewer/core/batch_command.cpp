#include "batch_command.h"

#include <algorithm>

#include "fits_writer.h"
#include "header_cards.h"
#include "viewer_image.h"

namespace vantreel {

std::string BatchUsage() {
  return "usage: vantreel [FILE]\n"
         "       vantreel --header FILE\n"
         "       vantreel --save-as 16|32|-32 [--short-header] IN OUT\n"
         "       vantreel --help\n"
         "With one FILE the window opens showing it; --header prints the header\n"
         "cards as the Header window holds them; --save-as writes IN to OUT with\n"
         "the chosen BITPIX as \"Save As FITS...\" does.\n";
}

namespace {

int UsageError(std::ostream& err, const std::string& what) {
  err << "vantreel: " << what << "\n" << BatchUsage();
  return kExitUsage;
}

bool Load(const std::string& path, ViewerImage& image, LoadResult& result, std::ostream& err) {
  result = LoadFitsIntoImage(path, LoadOptions{}, image);
  if (result.status != LoadStatus::Ok) {
    err << "vantreel: " << LoadFailureMessage(result, path) << "\n";
    return false;
  }
  return true;
}

}  // namespace

std::optional<int> RunBatchCommand(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err) {
  const bool anyOption = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.size() > 1 && a[0] == '-' && a[1] == '-';
  });
  if (!anyOption) return std::nullopt;

  std::vector<std::string> rest;
  bool shortHeader = false;
  for (const std::string& a : args) {
    if (a == "--short-header") {
      shortHeader = true;
    } else {
      rest.push_back(a);
    }
  }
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
    for (int r = 0; r < image.cardCount && r < static_cast<int>(loaded.cards.size()); ++r) {
      out << (r + 1) << '\t' << loaded.cards[r] << '\n';
    }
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
    image.bitpix = bitpix;
    image.path = rest[3];
    const std::vector<std::string> cards =
        PrepareRowsForSaveAs(loaded.cards, image.cardCount, bitpix, shortHeader);
    const WriteResult written = WriteFitsFile(image.path, cards, image.pixels.data(), image.width,
                                              image.height, image.bitpix, image.bscale, image.bzero);
    if (written.status != WriteStatus::Ok) {
      err << "vantreel: I/O Error! Unable to write file.\n" << image.path << ": " << written.detail
          << "\n";
      return kExitFileError;
    }
    return kExitOk;
  }

  return UsageError(err, "unknown option \"" + command + "\"");
}

}  // namespace vantreel
