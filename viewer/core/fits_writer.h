// Writing a FITS image: header cards followed by big-endian pixel values,
// both padded to whole 2880-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantreel {

// Stored value of one pixel for a BITPIX: (v - bzero) / bscale, truncated
// toward zero and limited to the range of the 16- or 32-bit type (a value
// outside it, infinities included, gives the nearest limit and sets
// `*clipped`; NaN gives 0); the plain quotient as a float for StoredFloat.
std::int16_t StoredInt16(float value, float bscale, float bzero, bool* clipped = nullptr);
std::int32_t StoredInt32(float value, float bscale, float bzero, bool* clipped = nullptr);
float StoredFloat(float value, float bscale, float bzero);

// Appends the big-endian bytes of `count` pixels converted for `bitpix`
// (16, 32 or -32) to `out`. Floats (-32) are written as they are: the
// pixels hold physical values, and the written header says BZERO 0 and
// BSCALE 1. Returns the number of pixels clipped to the integer type's range.
long long EncodePixels(const float* pixels, std::size_t count, int bitpix, float bscale,
                       float bzero, std::vector<unsigned char>& out);

// The 16 characters of the FITS checksum convention's encoding of the
// complement of a 32-bit ones'-complement sum.
std::string EncodeChecksum(std::uint32_t sum);
// 32-bit ones'-complement sum of big-endian 32-bit words (size a multiple of 4).
std::uint32_t OnesComplementSum(const unsigned char* bytes, std::size_t size,
                                std::uint32_t start = 0);

enum class WriteStatus {
  Ok,
  UnknownBitpix,  // bitpix not 16, 32 or -32: nothing written
  CannotOpen,     // the file is read-only, or its temporary beside it cannot be created
  WriteFailed,    // writing or renaming failed; the original file is untouched
};

struct WriteResult {
  WriteStatus status = WriteStatus::Ok;
  std::string detail;           // the system's reason for CannotOpen / WriteFailed
  long long clippedPixels = 0;  // pixels limited to the integer type's range
};

// "N pixels outside the 16-bit range were clipped." (empty for none).
std::string ClippedPixelsMessage(long long clipped, int bitpix);

// Writes `cards` (made a valid primary image header by PrimaryImageCards,
// with scaling cards that say `bscale` and `bzero` for integer pixels
// (DescribeScaling); each card cut or padded to 80 characters, blank cards
// added up to a whole block) and width x height pixels converted for
// `bitpix`, then zero bytes up to a whole block. A header with CHECKSUM or
// DATASUM cards gets them recomputed for the bytes written. The file is
// written through tellwyn::WriteFileAtomically (a temporary file in the
// target's folder renamed over `path` only when complete), so a failed
// write leaves any existing file as it was; an existing file's permission
// bits are kept, and a read-only one is not replaced (CannotOpen).
WriteResult WriteFitsFile(const std::string& path, const std::vector<std::string>& cards,
                          const float* pixels, int width, int height, int bitpix, float bscale,
                          float bzero);

}  // namespace vantreel
