// Frame archives: extraction of the first entry, then the frame read the way
// the reducer reads it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "reducer/run/frame_archive.h"
#include "reducer/reduction/frame_image.h"
#include "fuzz/fuzz_support.h"

// The archive file and the emptied extraction folder are reused on every run, so the file count
// below sees only this input's output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive = fuzzing::WriteScratchFile("frame.zip", data, size);
  const std::string folder = fuzzing::FreshScratchFolder("extracted");
  const kestrune::ArchiveExtraction result = kestrune::ExtractFrameArchive(archive, folder);
  // Counts entries directly in the folder, not inside subfolders.
  const auto files = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  if (result.status != kestrune::ArchiveStatus::Ok) {
    fuzzing::Require(!result.message.empty(), "a refused archive without a message");
    fuzzing::Require(files == 0, "a refused archive left a file");
    return 0;
  }
  fuzzing::Require(files == 1 && result.extractedPaths.size() == 1, "more than the first entry extracted");

  // The reader's results are not checked; the extracted frame is only passed through the header
  // and pixel readers.
  std::ifstream in(result.firstEntryPath, std::ios::binary);
  kestrune::FloatImage image;
  kestrune::ReadImageHeader(in, image);
  kestrune::ReadImagePixels(in, image);
  return 0;
}
