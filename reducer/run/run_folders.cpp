/*
 * Builds the reducer's folder paths, each ending in '/': the base folder and its APCs and CATALOGS
 * folders. It also makes and removes one run's private temporary folder, using mkdtemp.
 */
#include "reducer/run/run_folders.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>


namespace kestrune {
namespace fs = std::filesystem;

namespace {
// An empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}
}  // namespace

ReducerFolders MakeReducerFolders(const std::string& base) {
  std::error_code ec;
  fs::path dir = base.empty() ? fs::current_path(ec) : fs::absolute(base, ec);
  // When the path cannot be resolved, falls back to "." or to base as given, which may be
  // relative.
  if (ec) dir = base.empty() ? fs::path(".") : fs::path(base);
  ReducerFolders folders;
  // lexically_normal folds "a/./b/../c" into "a/c" before the slash is added.
  folders.baseFolder = WithSlash(dir.lexically_normal().string());
  folders.apcFolder = folders.baseFolder + "APCs/";
  folders.catalogFolder = folders.baseFolder + "CATALOGS/";
  return folders;
}

bool EnsureApcFolder(const ReducerFolders& folders) {
  std::error_code ec;
  // Only the APCs folder itself: a mistyped base folder is not made.
  fs::create_directory(folders.apcFolder, ec);
  return fs::is_directory(folders.apcFolder, ec);
}

std::string SystemTempFolder() {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  return WithSlash(dir.string());
}

std::string MakePrivateFolder(const std::string& parent) {
  std::string pattern = WithSlash(parent) + "kestrune-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return {};  // mkdtemp makes it 0700
  return WithSlash(std::string(buffer.data()));
}

void RemovePrivateFolder(const std::string& folder) {
  // "" means no folder was made, so there is nothing to remove.
  if (folder.empty()) return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace kestrune
