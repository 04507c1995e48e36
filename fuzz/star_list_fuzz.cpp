// The reducer's intermediate star list: 24-byte little-endian records, read
// record by record from a stream and as a whole file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "reducer/reduction/star_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  kestrune::StarListRecord record{};
  std::size_t count = 0;
  while (kestrune::ReadStarListRecord(in, record)) ++count;
  fuzzing::Require(count == size / kestrune::kStarListRecordSize, "whole records miscounted");

  const std::string path = fuzzing::WriteScratchFile("swap.tmp", data, size);
  const std::vector<kestrune::StarListRecord> all = kestrune::ReadStarListFile(path);
  fuzzing::Require(all.size() == count, "the file reader differs from the record reader");

  // What is read writes back to the same bytes.
  std::ostringstream out;
  for (const kestrune::StarListRecord& r : all) kestrune::WriteStarListRecord(out, r);
  fuzzing::Require(out.str() == bytes.substr(0, count * kestrune::kStarListRecordSize),
                   "records do not write back to their bytes");
  return 0;
}
