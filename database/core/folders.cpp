/*
 * Finds the program's two working folders and lists the DBE files in one of them. ChooseFolders
 * picks a base folder: an explicit home, else the program folder read from /proc/self/exe when it
 * is writable, else the per-user data folder. It then derives the DBE and VARIABLES folders from
 * that base. It creates nothing, so CreateFolders must run before files are written there.
 * RefreshRegistry scans the DBE folder into a sorted registry that FindField searches linearly,
 * and IsSafeFieldName checks a field name before it becomes part of a file name.
 */
#include "database/core/folders.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace morvane {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, for example without a /proc file system, the empty path makes
  // ChooseFolders skip the program folder.
  if (ec) return {};
  return exe.parent_path();
}

fs::path UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  // An empty variable counts as unset. With neither XDG_DATA_HOME nor HOME, the base becomes
  // "./.local/share" under the current directory.
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : ".") / ".local" / "share";
  }
  return base / "Tellwyn" / "Morvane";
}

MorvaneFolders ChooseFolders(const fs::path& programFolder, const std::optional<fs::path>& home) {
  fs::path base;
  // The writability test is access() at the moment of the call, and an empty program folder is
  // never tested.
  if (home) base = *home;
  else if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0) base = programFolder;
  else base = UserDataFolder();
  return MorvaneFolders{base / "DBEs", base / "VARIABLES"};
}

bool CreateFolders(const MorvaneFolders& folders, std::string* error) {
  // The loop stops at the first failure, so the VARIABLES folder is not attempted when the DBE
  // folder fails.
  for (const fs::path& folder : {folders.dbeFolder, folders.variablesFolder}) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories reports no error when the folder already exists. The is_directory check
    // also refuses a regular file standing at that path.
    if (ec || !fs::is_directory(folder)) {
      if (error) *error = "Could not create the folder " + folder.string() + (ec ? ": " + ec.message() : "");
      return false;
    }
  }
  return true;
}

bool IsSafeFieldName(std::string_view name) {
  if (name.empty() || name.size() > kMaxFieldNameLength) return false;
  // This refuses any two consecutive dots, not only a ".." path component: "M31..B" is refused as
  // well.
  if (name.find("..") != std::string_view::npos) return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // The unsigned cast keeps isspace defined for bytes above 0x7F. Those bytes are otherwise
    // accepted, so UTF-8 names pass.
    if (c < 0x20 || c == 0x7F || std::isspace(c)) return false;
    if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

std::string UnsafeFieldNameMessage(std::string_view name) {
  return "The field name '" + std::string(name) +
         "' cannot be used as a file name (it is empty, longer than " + std::to_string(kMaxFieldNameLength) +
         " characters, or holds a path separator, \"..\", a blank or one of : * ? \" < > |).";
}

FieldRegistry RefreshRegistry(const fs::path& dbeFolder) {
  FieldRegistry registry;
  std::error_code ec;
  // An error opening or advancing the iterator ends the loop and keeps the entries gathered so
  // far. A missing folder gives an empty registry.
  for (fs::directory_iterator it(dbeFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // If the type cannot be read, typeError is set and the entry is treated as a file.
    if (it->is_directory(typeError)) continue;
    fs::path name = it->path().filename();
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".dbe") continue;
    // The entry name is the stem, so "M67.DBE" gives "M67".
    registry.push_back(FieldRegistryEntry{name.stem().string(), dbeFolder / name});
  }
  // Every path shares dbeFolder, so sorting by path orders the entries by file name.
  std::sort(registry.begin(), registry.end(),
            [](const FieldRegistryEntry& a, const FieldRegistryEntry& b) { return a.path < b.path; });
  return registry;
}

const FieldRegistryEntry* FindField(const FieldRegistry& registry, std::string_view field) {
  // "A.dbe" and "A.DBE" both give the name "A"; the one that sorts first is returned.
  for (const FieldRegistryEntry& entry : registry)
    if (entry.name == field) return &entry;
  return nullptr;
}

}  // namespace morvane
