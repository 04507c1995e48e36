// APC field catalogues as the reducer reads them: the registry's first line
// and the star rows, selected in a box around the catalogue's own centre.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reducer/reduction/apc_registry.h"
#include "reducer/astrometry/field_catalogue.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = fuzzing::FreshScratchFolder("APCs");
  fuzzing::WriteScratchFile("APCs/field.apc", data, size);
  const std::vector<kestrune::ApcRegistryEntry> registry = kestrune::LoadApcRegistry(folder);
  fuzzing::Require(registry.size() <= 1, "one file gave several registry entries");

  std::vector<kestrune::CatalogueRow> rows;
  kestrune::ReadCatalogueRows(folder + "/field.apc", rows);
  const double ra = registry.empty() ? 12.0 : registry[0].ra;
  const double dec = registry.empty() ? 0.0 : registry[0].dec;
  int comparisons = 0;
  std::vector<kestrune::StarEntry> stars;
  const int n = kestrune::SelectCatalogueBox(rows, comparisons, ra, dec, 2020.5, 7200.0, 7200.0, stars);
  fuzzing::Require(n >= 0 && static_cast<std::size_t>(n) == stars.size() && comparisons <= n,
                   "box selection counts");
  return 0;
}
