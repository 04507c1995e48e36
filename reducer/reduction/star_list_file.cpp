/*
 * Serialises star-list records as six floats written byte by byte, lowest byte first, so the file
 * layout does not depend on the host's byte order. ReadStarListFile reads records until the first
 * short read.
 */
#include "reducer/reduction/star_list_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace kestrune {
namespace {

void PutFloatLE(unsigned char* out, float value) {
  uint32_t bits;
  // memcpy copies the float's bit pattern into an integer without breaking aliasing rules.
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float GetFloatLE(const unsigned char* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool WriteStarListRecord(std::ostream& out, const StarListRecord& record) {
  unsigned char bytes[kStarListRecordSize];
  // This field order is the file layout and must match the read offsets in ReadStarListRecord.
  const float fields[6] = {record.x, record.y, record.mag, record.err, record.fwhm, record.shift};
  for (int i = 0; i < 6; ++i) PutFloatLE(bytes + 4 * i, fields[i]);
  out.write(reinterpret_cast<const char*>(bytes), kStarListRecordSize);
  return static_cast<bool>(out);
}

bool ReadStarListRecord(std::istream& in, StarListRecord& record) {
  unsigned char bytes[kStarListRecordSize];
  in.read(reinterpret_cast<char*>(bytes), kStarListRecordSize);
  // The bytes are read into a local buffer, so a short read leaves record unchanged.
  if (in.gcount() != kStarListRecordSize) return false;
  record.x = GetFloatLE(bytes);
  record.y = GetFloatLE(bytes + 4);
  record.mag = GetFloatLE(bytes + 8);
  record.err = GetFloatLE(bytes + 12);
  record.fwhm = GetFloatLE(bytes + 16);
  record.shift = GetFloatLE(bytes + 20);
  return true;
}

std::vector<StarListRecord> ReadStarListFile(const std::string& path) {
  std::vector<StarListRecord> records;
  std::ifstream in(path, std::ios::binary);
  if (!in) return records;
  StarListRecord record{};
  while (ReadStarListRecord(in, record)) records.push_back(record);
  return records;
}

}  // namespace kestrune
