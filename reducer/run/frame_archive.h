// Zipped frames: a frame named "*.zip" or "*.zfit" is an archive whose first
// file entry is the FITS frame. That entry is extracted into a folder the
// caller owns (the run makes a private one), always by its base name, so a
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

enum class ArchiveStatus {
  Ok,
  CannotOpen,     // the archive cannot be opened or read
  CannotExtract,  // its first file entry is damaged, too large or cannot be written
  NoFileEntry,    // it holds folders only
};

// Readable text for an ArchiveStatus (ArchiveExtraction::message names the
// archive and the reason in full).
const char* ArchiveStatusMessage(ArchiveStatus status);

struct ArchiveExtraction {
  ArchiveStatus status = ArchiveStatus::Ok;
  std::string firstEntryPath;       // folder + base name of the first file entry
  std::vector<std::string> extractedPaths;  // the files written: the first entry alone
  std::string message;              // readable reason when the status is not Ok
};

// Largest frame entry extracted: 2^28 pixels of 4 bytes (the reader's own
// limit, kMaxPixels) plus room for a long header. A larger entry cannot be
// a frame the reducer reads; extracting it would only fill the disk.
inline constexpr unsigned long long kMaxFrameEntryBytes = (1ULL << 30) + (1ULL << 24);

// Opens `archivePath`, finds its first file entry (folders are passed over)
// and extracts that entry alone into `folder` (which must exist) by its base
// name; an existing file of the same name is overwritten. The other entries
// are never written: only the frame is needed. A damaged entry (bad CRC,
// unreadable data) or one larger than `maxEntryBytes` (checked against the
// stored size and again while copying) is not kept. Fails with CannotOpen
// when the archive cannot be opened or read, NoFileEntry when it holds no
// file entry, CannotExtract when its first entry cannot be extracted.
ArchiveExtraction ExtractFrameArchive(const std::string& archivePath, const std::string& folder,
                                      unsigned long long maxEntryBytes = kMaxFrameEntryBytes);

}  // namespace kestrune
