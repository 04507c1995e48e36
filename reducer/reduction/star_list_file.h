// The intermediate star list: one record per accepted star, made by
// ReduceFrame and handed in memory to the photometric output step of the
// same frame (each frame has its own list, so frames can be reduced side by
// side). As a file a list is a sequence of 24-byte records, six 32-bit IEEE
// floats, little-endian, no header, no trailer.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune {

// Size of one record in the file.
constexpr int kStarListRecordSize = 24;

struct StarListRecord {
  float x;      // peak column (from 0) + 2.0 + fitted dx
  float y;      // peak row (from 0) + 1.0 + fitted dy
  float mag;    // instrumental magnitude, -2.5 log10(flux)
  float err;    // 1.0857362 / sqrt(flux)
  float fwhm;   // mean FWHM of the four profile fits, pixels
  float shift;  // sqrt(dx^2 + dy^2), pixels
};

// Writes one record (24 bytes, little-endian). Returns false when the stream
// reports a failure.
bool WriteStarListRecord(std::ostream& out, const StarListRecord& record);

// Reads one record. Returns false (record unchanged) when fewer than 24 bytes
// remain.
bool ReadStarListRecord(std::istream& in, StarListRecord& record);

// Reads every whole record of the file at `path`; a trailing partial record is
// ignored. A file that cannot be opened gives an empty list.
std::vector<StarListRecord> ReadStarListFile(const std::string& path);

}  // namespace kestrune
