// The database program's two working folders and the registry of known
// fields (the DBE files of the DBE folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct MorvaneFolders {
  std::filesystem::path dbeFolder;        // "<base>/DBEs"
  std::filesystem::path variablesFolder;  // "<base>/VARIABLES"
};

// Folder of the running program (from /proc/self/exe); empty when unknown.
std::filesystem::path ProgramFolder();

// The per-user data folder: $XDG_DATA_HOME (or ~/.local/share) + "/Tellwyn/Morvane".
std::filesystem::path UserDataFolder();

// Chooses the base folder: `home` when given; else the program folder when
// it is writable; else UserDataFolder(). Does not create anything.
MorvaneFolders ChooseFolders(const std::filesystem::path& programFolder,
                             const std::optional<std::filesystem::path>& home);

// Creates both folders (with their parents) when missing. False, with a
// reason in `error`, when one cannot be created.
bool CreateFolders(const MorvaneFolders& folders, std::string* error = nullptr);

// Whether a field name (from a PHT FIELD line or a DBE header) can be used
// as a file and folder name inside the working folders: not empty, at most
// kMaxFieldNameLength characters, no path separator, no "..", no control
// character and none of  : * ? " < > |
bool IsSafeFieldName(std::string_view name);

// The longest field name that leaves room for the offset in the 64-byte
// DBE header.
inline constexpr size_t kMaxFieldNameLength = 54;

// The message shown when a field name is refused.
std::string UnsafeFieldNameMessage(std::string_view name);

struct FieldRegistryEntry {
  std::string name;             // DBE file name without extension
  std::filesystem::path path;   // DBE folder + file name
};

using FieldRegistry = std::vector<FieldRegistryEntry>;

// Lists the "*.dbe" files of the DBE folder (extension in any letter case,
// directories skipped), sorted by file name so the order does not depend on
// the file system. There is no limit on the number of entries.
FieldRegistry RefreshRegistry(const std::filesystem::path& dbeFolder);

// The first entry whose name equals `field` byte for byte, or nullptr.
const FieldRegistryEntry* FindField(const FieldRegistry& registry, std::string_view field);

}  // namespace morvane
