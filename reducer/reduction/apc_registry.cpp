#include "reducer/reduction/apc_registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/text_format.h"

namespace kestrune {

bool ParseApcHeaderLine(const std::string& line, ApcRegistryEntry& entry) {
  // The name is the first blank-separated word (the creator writes it with %s).
  std::size_t begin = 0;
  while (begin < line.size() && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  if (end == begin) return false;
  entry.name = line.substr(begin, end - begin);

  // The rest is parsed into ints only, so no field can overrun anything; the
  // degrees take at most 6 characters, so no value can overflow an int
  // ("-2147483648d" would) and its magnitude is always representable.
  const std::string rest = line.substr(end);
  int raH = 0, raM = 0, raS = 0, decD = 0, decM = 0, decS = 0;
  int decStart = -1, afterDegrees = -1;
  tellwyn::ScanC(rest.c_str(), " %2dh%2dm%2ds %n%6dd%n%2dm%2ds", &raH, &raM, &raS, &decStart,
                 &decD, &afterDegrees, &decM, &decS);
  // Degrees not followed by their 'd' (longer than the field allows) are
  // not a declination.
  const bool haveDegrees = afterDegrees >= 0;
  if (!haveDegrees) decD = decM = decS = 0;
  // The sign stands on the degrees; read it from the text so that a
  // declination between -1 and 0 degrees ("-0d30m") keeps it.
  bool negative = decD < 0;
  if (decStart >= 0 && haveDegrees) {
    std::size_t p = static_cast<std::size_t>(decStart);
    while (p < rest.size() && std::isspace(static_cast<unsigned char>(rest[p]))) ++p;
    if (p < rest.size() && rest[p] == '-') negative = true;
  }
  entry.ra = raH + raM / 60.0 + raS / 3600.0;
  const double dec = std::abs(decD) + decM / 60.0 + decS / 3600.0;
  entry.dec = negative ? -dec : dec;
  return true;
}

std::vector<ApcRegistryEntry> LoadApcRegistry(const std::string& apcFolder) {
  namespace fs = std::filesystem;
  std::vector<ApcRegistryEntry> registry;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(apcFolder, ec), last; !ec && it != last; it.increment(ec)) {
    const fs::path& path = it->path();
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    // The camera PC's file system matched "*.apc" regardless of case, and the
    // editor's save dialog proposes ".APC", so both spellings count.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".apc") continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

  for (const fs::path& path : files) {
    std::ifstream in(path);
    if (!in) continue;
    std::string line;
    std::getline(in, line);
    ApcRegistryEntry entry;
    if (!ParseApcHeaderLine(line, entry)) continue;
    entry.path = path.string();
    registry.push_back(std::move(entry));
  }
  return registry;
}

int FindApcEntry(const std::vector<ApcRegistryEntry>& registry, const std::string& name) {
  for (std::size_t i = 0; i < registry.size(); ++i) {
    if (registry[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kestrune
