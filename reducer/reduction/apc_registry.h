// The APC registry: the field name and centre from the first line of every
// "*.apc" file of the APC folder, through which frames find their catalogue.
#pragma once

#include <string>
#include <vector>

#include "reducer/reduction/reducer_settings.h"

namespace kestrune {

// Reads the first line of every regular file whose name ends in ".apc" in
// `apcFolder` (listing sorted by file name, so the order is deterministic).
// The line is read as "name hhHmmMssS ddDmmMssS" (the creator's
// "%s %2dh%2dm%2ds %3dd%2dm%2ds"): the name is the first blank-separated word;
// fields that do not parse stay 0, so a damaged line still gives the name.
// RA in hours, Dec in degrees; the Dec sign is taken from the text of the
// degrees field, so "-0d30m 0s" gives -0.5. Files that cannot be opened, and
// files whose first line has no word at all, are left out. A missing folder
// gives an empty registry. Entry names are the names for the window's list.
std::vector<ApcRegistryEntry> LoadApcRegistry(const std::string& apcFolder);

// Parses one APC first line into `entry` (name, ra, dec; path untouched).
// Returns false when the line holds no name.
bool ParseApcHeaderLine(const std::string& line, ApcRegistryEntry& entry);

// Index of the first entry whose name equals `name` exactly (case-sensitive),
// -1 if there is none.
int FindApcEntry(const std::vector<ApcRegistryEntry>& registry, const std::string& name);

}  // namespace kestrune
