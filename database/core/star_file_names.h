// File names of stars. A star name keeps whole seconds of RA and
// arcseconds of Dec, so two close stars can share it; within one search or
// export the second and later stars of a name get "-2", "-3" ... so that
// their files do not overwrite each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/core/database_model.h"

namespace morvane {

struct StarFileNames {
  std::vector<std::string> names;  // one per requested star, same order
  int renamed = 0;                 // how many got a suffix
};

// Names for `stars` (database indexes) in the given order: FormatStarName,
// and for the k-th repeat of a name (k >= 2) that name + "-k".
StarFileNames MakeStarFileNames(const PhotometryDatabase& db, const std::vector<int32_t>& stars);

// The shown stars (count >= minDataPoints), in index order: the set whose
// names the search, the results file and the exports share.
std::vector<int32_t> ShownStars(const PhotometryDatabase& db, int minDataPoints);

// The one message telling that `renamed` stars shared a name.
std::string RenamedStarsMessage(int renamed);

// The file name of star `star` among the shown stars (the suffix it gets in
// a search); its plain name when it is not shown.
std::string StarFileName(const PhotometryDatabase& db, int minDataPoints, int32_t star);

// The filter letter of a field label ("V_RTAND" gives "V"): its first
// character, as the light-curve files use it; empty for an empty name.
std::string FieldFilterLetter(const std::string& fieldName);

}  // namespace morvane
