// The folders of the reducer: the base folder (the working folder at start,
// or one chosen on the command line) with its "APCs" and "CATALOGS" folders,
// and the private temporary folder of one run. Star lists never touch the
// base folder: each frame keeps its own in memory.
#pragma once

#include <string>

namespace kestrune {

struct ReducerFolders {
  std::string baseFolder;    // with a trailing '/'
  std::string apcFolder;     // baseFolder + "APCs/"
  std::string catalogFolder; // baseFolder + "CATALOGS/"
};

// Forms the folders from `base` (made absolute; the current folder when
// empty). Does not touch the disk.
ReducerFolders MakeReducerFolders(const std::string& base = std::string());

// Creates the APC folder when it is missing (but never the base folder).
// Returns false when it does not exist afterwards.
bool EnsureApcFolder(const ReducerFolders& folders);

// The system temporary folder with a trailing '/' ($TMPDIR or /tmp).
std::string SystemTempFolder();

// Makes a new folder "kestrune-XXXXXX" (mode 0700) inside `parent`; returns
// its path with a trailing '/', or "" when it cannot be created.
std::string MakePrivateFolder(const std::string& parent);

// Removes a folder made by MakePrivateFolder and everything in it.
void RemovePrivateFolder(const std::string& folder);

}  // namespace kestrune
