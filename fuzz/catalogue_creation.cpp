/*
 * Writes the two source catalogues, given as strings, into scratch files, creates an APC from them
 * over a box that takes the whole sky with a magnitude limit of 99, and reads the written APC
 * back. The creator's last reported message supplies the counts of common stars and variables it
 * extracted, and the rows read back must lie between the common count and the sum of both.
 */
#include "fuzz/catalogue_creation.h"

#include <cstdio>
#include <string>
#include <vector>

#include "reducer/astrometry/field_catalogue.h"
#include "fuzz/fuzz_support.h"
#include "common/text_format.h"

namespace fuzzing {

void CreateAndReadBack(const std::string& tycho, const std::string& gcvs) {
  const std::string tychoPath =
      WriteScratchFile("tycho2.cat", reinterpret_cast<const std::uint8_t*>(tycho.data()), tycho.size());
  const std::string gcvsPath =
      WriteScratchFile("gcvs.cat", reinterpret_cast<const std::uint8_t*>(gcvs.data()), gcvs.size());
  const std::string apcPath = ScratchFolder() + "/field.apc";

  kestrune::FieldCatalogueRequest request;
  request.fieldName = "FUZZ";
  request.raHours = 12;
  request.decDegrees = 0;
  request.boxWidth = 360.0;  // the whole sky: every record is considered
  request.boxHeight = 360.0;
  request.magnitudeLimit = 99.0;
  std::string message;
  // The callback overwrites message each time, so only the last text reported is scanned below.
  const kestrune::FieldCatalogueStatus status = kestrune::CreateFieldCatalogueFromFiles(
      request, apcPath, tychoPath, gcvsPath, nullptr, [&](const std::string& text) { message = text; });
  Require(status == kestrune::FieldCatalogueStatus::Ok, "the catalogues could not be opened");

  // The rows the creator wrote are the rows the reducer reads.
  int common = -1, variables = -1;
  // Both counts must be filled (ScanC returning 2); otherwise they stay at -1 and the bounds below
  // would mean nothing.
  Require(tellwyn::ScanC(message.c_str(), "Extracted: %d common stars and %d variables.", &common, &variables) == 2,
          "no result message");
  std::vector<kestrune::CatalogueRow> rows;
  Require(kestrune::ReadCatalogueRows(apcPath, rows), "the written APC does not open");
  // For example, 5 common stars and 2 variables allow 5 to 7 rows: every common star must read
  // back, but not every variable has to.
  Require(static_cast<int>(rows.size()) <= common + variables, "more rows read than written");
  Require(static_cast<int>(rows.size()) >= common, "written rows do not read back");
}

}  // namespace fuzzing
