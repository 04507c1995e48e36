#include "fits_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "header_cards.h"

namespace vantreel {

namespace {

constexpr std::size_t kBlock = 2880;
constexpr std::size_t kCard = 80;

// Truncates toward zero and keeps the low `bits` bits, as a two's-complement
// integer conversion would, without an out-of-range cast.
std::uint64_t WrapToBits(double quotient, int bits) {
  if (!std::isfinite(quotient)) return 0;
  const double modulus = std::ldexp(1.0, bits);
  double wrapped = std::fmod(std::trunc(quotient), modulus);
  if (wrapped < 0) wrapped += modulus;
  return static_cast<std::uint64_t>(wrapped);
}

double Quotient(float value, float bscale, float bzero) {
  return (static_cast<double>(value) - bzero) / static_cast<double>(bscale);
}

void PutBigEndian(std::uint32_t value, int bytes, std::vector<unsigned char>& out) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<unsigned char>((value >> shift) & 0xFFu));
  }
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::int16_t StoredInt16(float value, float bscale, float bzero) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(WrapToBits(Quotient(value, bscale, bzero), 16)));
}

std::int32_t StoredInt32(float value, float bscale, float bzero) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(WrapToBits(Quotient(value, bscale, bzero), 32)));
}

float StoredFloat(float value, float bscale, float bzero) {
  return static_cast<float>(Quotient(value, bscale, bzero));
}

void EncodePixels(const float* pixels, std::size_t count, int bitpix, float bscale, float bzero,
                  std::vector<unsigned char>& out) {
  const int bytes = bitpix == 16 ? 2 : 4;
  out.reserve(out.size() + count * bytes);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word = 0;
    if (bitpix == 16) {
      word = static_cast<std::uint16_t>(StoredInt16(pixels[i], bscale, bzero));
    } else if (bitpix == 32) {
      word = static_cast<std::uint32_t>(StoredInt32(pixels[i], bscale, bzero));
    } else {
      const float f = StoredFloat(pixels[i], bscale, bzero);
      std::memcpy(&word, &f, sizeof word);
    }
    PutBigEndian(word, bytes, out);
  }
}

WriteResult WriteFitsFile(const std::string& path, const std::vector<std::string>& cards,
                          const float* pixels, int width, int height, int bitpix, float bscale,
                          float bzero) {
  WriteResult result;
  if (!IsWritableBitpix(bitpix)) {
    result.status = WriteStatus::UnknownBitpix;
    return result;
  }

  std::vector<unsigned char> bytes;
  for (const std::string& card : cards) {
    const std::string padded = PadCard(card);
    bytes.insert(bytes.end(), padded.begin(), padded.end());
  }
  // Blank cards up to a whole block, as the FITS standard requires.
  bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, ' ');
  const std::size_t count =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
  EncodePixels(pixels, count, bitpix, bscale, bzero, bytes);
  bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, 0);

  // Written beside the target, so the final rename stays in one file system.
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    result.status = WriteStatus::CannotOpen;
    result.detail = std::strerror(errno);
    return result;
  }
  struct stat existing{};
  if (::stat(path.c_str(), &existing) == 0) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  if (ok && ::fsync(fd) != 0) ok = false;
  const int savedErrno = errno;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    result.status = WriteStatus::WriteFailed;
    result.detail = std::strerror(errno ? errno : savedErrno);
    ::unlink(temporary.c_str());
  }
  return result;
}

}  // namespace vantreel
