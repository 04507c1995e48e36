// The import of the published catalogues: lines of the Tycho-2 and GCVS
// data files as the reducer's catalogue import reads them, and the records
// it writes from what it read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "reducer/catalogs/gcvs_records.h"
#include "reducer/catalogs/tycho2_records.h"

// Each line is given to both parsers, since the input may hold lines of either catalogue.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Without a further newline the rest is the last line and text becomes empty, ending the loop:
    // "a\nb" gives "a" then "b", and "a\n" gives only "a".
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    const kestrune::GcvsLine gcvs = kestrune::ParseGcvsLine(line);
    if (gcvs.kind == kestrune::GcvsLineKind::Variable) {
      // A parsed variable must write a non-empty catalogue line, and a damaged line must carry a
      // reason.
      fuzzing::Require(!kestrune::FormatGcvsCatalogueLine(gcvs.variable).empty(), "an empty GCVS line written");
    } else if (gcvs.kind == kestrune::GcvsLineKind::Damaged) {
      fuzzing::Require(!gcvs.problem.empty(), "a damaged GCVS line without a reason");
    }

    const kestrune::TychoLine tycho = kestrune::ParseTychoLine(line);
    if (tycho.kind == kestrune::TychoLineKind::Star) {
      kestrune::TychoRecord record{};
      // Only a star that encodes is decoded, and the decoded record must hold a finite right
      // ascension and declination.
      if (kestrune::EncodeTychoRecord(tycho.star, record)) {
        const kestrune::DecodedTychoRecord back = kestrune::DecodeTychoRecord(record);
        fuzzing::Require(std::isfinite(back.raHours) && std::isfinite(back.decDegrees), "a record without a position");
      }
    } else if (tycho.kind == kestrune::TychoLineKind::Damaged) {
      fuzzing::Require(!tycho.problem.empty(), "a damaged Tycho-2 line without a reason");
    }
  }
  return 0;
}
