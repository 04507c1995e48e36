// The Tycho-2 extract read by the APC creation: 16-byte little-endian
// records. The GCVS list is a fixed valid one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/catalogue_creation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string tycho(reinterpret_cast<const char*>(data), size);
  fuzzing::CreateAndReadBack(tycho, "112394 22.7642256 55.076527 12.05\r\n113797 23.0455407 55.236243 6.50\r\n");
  return 0;
}
