// Zipped frames: a frame named "*.zip" or "*.zfit" is an archive whose first
// file entry is the FITS frame. The entries are extracted into a folder the
// caller owns (the run makes a private one), always by their base name, so a
// stored name like "../x.fits" or "/etc/x" can never write outside it.
#pragma once

#include <string>
#include <vector>

namespace kestrune {

// True when the path's extension is exactly ".zip" or ".zfit". The test is
// case-sensitive on purpose: "FRAME.ZIP" is handed to the FITS reader as it is.
bool IsFrameArchive(const std::string& path);

// The last component of a stored entry name, with '/' and '\' both taken as
// separators; "" for a folder entry or a name that ends in "." or "..".
std::string ArchiveEntryBaseName(const std::string& storedName);

struct ArchiveExtraction {
  int status = 0;                   // 0: extracted; -1: failure (see message)
  std::string firstEntryPath;       // folder + base name of the first file entry
  std::vector<std::string> extractedPaths;  // every file written, first entry first
  std::string message;              // readable reason when status is -1
};

// Opens `archivePath`, finds its first file entry (folders are passed over)
// and extracts every file entry into `folder` (which must exist) by its base
// name; an existing file of the same name is overwritten. A damaged entry
// (bad CRC, unreadable data) is not kept. Fails with status -1 when the
// archive cannot be opened or read, holds no file entry, or its first entry
// cannot be extracted; entries after the first that fail are skipped.
ArchiveExtraction ExtractFrameArchive(const std::string& archivePath, const std::string& folder);

}  // namespace kestrune
