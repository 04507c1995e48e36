/*
 * Derives one file name per star from FormatStarName and numbers repeats, so that one search or
 * export never writes two stars into the same file. ShownStars fixes which stars take part and in
 * what order. MakeStarFileNames then counts each name as it meets it in that order, so a star's
 * suffix depends on how many earlier stars in the list share its name. StarFileName rebuilds the
 * whole shown list to find one star's name, so it agrees with a search run with the same
 * minDataPoints.
 */
#include "database/core/star_file_names.h"

#include <unordered_map>

namespace morvane {

StarFileNames MakeStarFileNames(const PhotometryDatabase& db, const std::vector<int32_t>& stars) {
  StarFileNames result;
  result.names.reserve(stars.size());
  // operator[] inserts a count of 0 for a new name, so the first star with that name reaches 1 and
  // keeps its plain name. For example, names A, B, A, A give A, B, A-2, A-3 and a renamed count of
  // 2.
  std::unordered_map<std::string, int> seen;
  for (int32_t k : stars) {
    std::string name = FormatStarName(db.stars[k]);
    int& count = seen[name];
    ++count;
    if (count > 1) {
      // A plain name that happens to look like "<name>-2" cannot exist:
      // plain names are always 13 characters.
      name += "-" + std::to_string(count);
      ++result.renamed;
    }
    result.names.push_back(std::move(name));
  }
  return result;
}

std::vector<int32_t> ShownStars(const PhotometryDatabase& db, int minDataPoints) {
  std::vector<int32_t> shown;
  for (int32_t k = 0; k < db.StarCount(); ++k)
    if (IsShown(db.counts[k], minDataPoints)) shown.push_back(k);
  return shown;
}

std::string RenamedStarsMessage(int renamed) {
  return std::to_string(renamed) + (renamed == 1 ? " star has" : " stars have") +
         " the name of an earlier star; their files are named with -2, -3 ... after the star name.";
}

std::string StarFileName(const PhotometryDatabase& db, int minDataPoints, int32_t star) {
  // An index outside the database gives an empty name rather than an out-of-range read.
  if (star < 0 || star >= db.StarCount()) return {};
  // A hidden star is never in the shown list, so it never takes a suffix and needs no rebuild.
  if (!IsShown(db.counts[star], minDataPoints)) return FormatStarName(db.stars[star]);
  // Each call rebuilds the names of every shown star, so its cost grows with the size of the
  // database.
  const std::vector<int32_t> shown = ShownStars(db, minDataPoints);
  const StarFileNames names = MakeStarFileNames(db, shown);
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == star) return names.names[i];
  return FormatStarName(db.stars[star]);
}

std::string FieldFilterLetter(const std::string& fieldName) {
  return fieldName.empty() ? std::string() : fieldName.substr(0, 1);
}

}  // namespace morvane
