// The GCVS list read by the APC creation: "number ra dec mag" text lines.
// The Tycho-2 extract is empty, so every variable inside the box is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/catalogue_creation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string gcvs(reinterpret_cast<const char*>(data), size);
  fuzzing::CreateAndReadBack(std::string(), gcvs);
  return 0;
}
