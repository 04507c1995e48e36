// Writing a FITS image: header cards followed by big-endian pixel values,
// both padded to whole 2880-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantreel {

// Stored value of one pixel for a BITPIX: (v - bzero) / bscale, truncated
// toward zero and wrapped to the low 16 or 32 bits for 16 and 32 (NaN and
// infinities give 0); the plain quotient as a float for -32.
std::int16_t StoredInt16(float value, float bscale, float bzero);
std::int32_t StoredInt32(float value, float bscale, float bzero);
float StoredFloat(float value, float bscale, float bzero);

// Appends the big-endian bytes of `count` pixels converted for `bitpix`
// (16, 32 or -32) to `out`.
void EncodePixels(const float* pixels, std::size_t count, int bitpix, float bscale, float bzero,
                  std::vector<unsigned char>& out);

enum class WriteStatus {
  Ok,
  UnknownBitpix,  // bitpix not 16, 32 or -32: nothing written
  CannotOpen,     // the file (its temporary beside it) could not be created
  WriteFailed,    // writing or renaming failed; the original file is untouched
};

struct WriteResult {
  WriteStatus status = WriteStatus::Ok;
  std::string detail;  // the system's reason for CannotOpen / WriteFailed
};

// Writes `cards` (each cut or padded to 80 characters; blank cards added up
// to a whole block) and width x height pixels converted for `bitpix`, then
// zero bytes up to a whole block. The file is first written to a temporary
// file in the target's folder and renamed over `path` only when complete,
// so a failed write leaves any existing file as it was. An existing file's
// permission bits are kept.
WriteResult WriteFitsFile(const std::string& path, const std::vector<std::string>& cards,
                          const float* pixels, int width, int height, int bitpix, float bscale,
                          float bzero);

}  // namespace vantreel
