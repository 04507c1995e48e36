#include "viewer/core/fits_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/atomic_file.h"
#include "common/text_format.h"
#include "viewer/core/header_cards.h"

namespace vantreel {

namespace {

constexpr std::size_t kBlock = 2880;

// Truncates toward zero and limits to the range of a signed `bits`-bit
// integer, without an out-of-range cast.
std::int64_t ClipToBits(double quotient, int bits, bool* clipped) {
  if (std::isnan(quotient)) return 0;
  const double high = std::ldexp(1.0, bits - 1) - 1.0;
  const double low = -std::ldexp(1.0, bits - 1);
  const double t = std::trunc(quotient);
  if (t > high || t < low) {
    if (clipped) *clipped = true;
    return static_cast<std::int64_t>(t > high ? high : low);
  }
  return static_cast<std::int64_t>(t);
}

double Quotient(float value, float bscale, float bzero) {
  return (static_cast<double>(value) - bzero) / static_cast<double>(bscale);
}

void PutBigEndian(std::uint32_t value, int bytes, std::vector<unsigned char>& out) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<unsigned char>((value >> shift) & 0xFFu));
  }
}

}  // namespace

std::int16_t StoredInt16(float value, float bscale, float bzero, bool* clipped) {
  return static_cast<std::int16_t>(ClipToBits(Quotient(value, bscale, bzero), 16, clipped));
}

std::int32_t StoredInt32(float value, float bscale, float bzero, bool* clipped) {
  return static_cast<std::int32_t>(ClipToBits(Quotient(value, bscale, bzero), 32, clipped));
}

float StoredFloat(float value, float bscale, float bzero) {
  return static_cast<float>(Quotient(value, bscale, bzero));
}

long long EncodePixels(const float* pixels, std::size_t count, int bitpix, float bscale,
                       float bzero, std::vector<unsigned char>& out) {
  const int bytes = bitpix == 16 ? 2 : 4;
  out.reserve(out.size() + count * bytes);
  long long clippedCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word = 0;
    bool clipped = false;
    if (bitpix == 16) {
      word = static_cast<std::uint16_t>(StoredInt16(pixels[i], bscale, bzero, &clipped));
    } else if (bitpix == 32) {
      word = static_cast<std::uint32_t>(StoredInt32(pixels[i], bscale, bzero, &clipped));
    } else {
      std::memcpy(&word, &pixels[i], sizeof word);
    }
    if (clipped) ++clippedCount;
    PutBigEndian(word, bytes, out);
  }
  return clippedCount;
}

std::uint32_t OnesComplementSum(const unsigned char* bytes, std::size_t size, std::uint32_t start) {
  std::uint64_t sum = start;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    sum += (static_cast<std::uint32_t>(bytes[i]) << 24) | (static_cast<std::uint32_t>(bytes[i + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[i + 2]) << 8) | bytes[i + 3];
    if (sum >> 32) sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
  }
  while (sum >> 32) sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
  return static_cast<std::uint32_t>(sum);
}

std::string EncodeChecksum(std::uint32_t sum) {
  // The ASCII encoding of the checksum convention: each byte of the
  // complement is spread over four printable characters, avoiding the
  // punctuation between the digits and the letters, then rotated by one.
  static const unsigned char exclude[13] = {0x3a, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x40,
                                            0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x60};
  const std::uint32_t value = 0xFFFFFFFFu - sum;
  char asc[16];
  for (int i = 0; i < 4; ++i) {
    const int byte = static_cast<int>((value >> (24 - 8 * i)) & 0xFF);
    const int quotient = byte / 4 + 0x30;
    const int remainder = byte % 4;
    int ch[4] = {quotient + remainder, quotient, quotient, quotient};
    for (bool again = true; again;) {
      again = false;
      for (unsigned char bad : exclude) {
        for (int j = 0; j < 4; j += 2) {
          if (ch[j] == bad || ch[j + 1] == bad) {
            ++ch[j];
            --ch[j + 1];
            again = true;
          }
        }
      }
    }
    for (int j = 0; j < 4; ++j) asc[4 * j + i] = static_cast<char>(ch[j]);
  }
  std::string out(16, ' ');
  for (int i = 0; i < 16; ++i) out[i] = asc[(i + 15) % 16];
  return out;
}

std::string ClippedPixelsMessage(long long clipped, int bitpix) {
  if (clipped <= 0) return {};
  return std::to_string(clipped) + (clipped == 1 ? " pixel" : " pixels") + " outside the " +
         std::to_string(bitpix) + "-bit range " + (clipped == 1 ? "was" : "were") + " clipped.";
}

WriteResult WriteFitsFile(const std::string& path, const std::vector<std::string>& cards,
                          const float* pixels, int width, int height, int bitpix, float bscale,
                          float bzero) {
  WriteResult result;
  if (!IsWritableBitpix(bitpix)) {
    result.status = WriteStatus::UnknownBitpix;
    return result;
  }

  std::vector<std::string> header =
      PrimaryImageCards(cards, bitpix, std::max(width, 0), std::max(height, 0));
  // Integers are stored as (value - BZERO) / BSCALE: the header must say so.
  if (bitpix != -32) DescribeScaling(header, bscale, bzero);
  // The data follow the block that holds END: cards kept after END must not
  // spill into a further block (a card inserted before END pushes them on),
  // or a reader would take that block for the first pixels.
  const int endRow = KeywordRowBeforeEnd(header, "END");
  if (endRow >= 0) {
    const std::size_t cardsPerBlock = kBlock / 80;
    header.resize((static_cast<std::size_t>(endRow) / cardsPerBlock + 1) * cardsPerBlock);
  }
  const int checksumRow = KeywordRowBeforeEnd(header, "CHECKSUM");
  const int datasumRow = KeywordRowBeforeEnd(header, "DATASUM");
  // The sum is taken with the final card text and sixteen zeros in place
  // of the encoded value, which then makes the whole sum -0.
  const auto checksumCard = [](const std::string& value) {
    return "CHECKSUM= '" + value + "'   / HDU checksum";
  };
  if (checksumRow >= 0) header[checksumRow] = checksumCard(std::string(16, '0'));

  std::vector<unsigned char> bytes;
  const auto putHeader = [&] {
    bytes.clear();
    for (const std::string& card : header) {
      const std::string padded = PadCard(card);
      bytes.insert(bytes.end(), padded.begin(), padded.end());
    }
    // Blank cards up to a whole block, as the FITS standard requires.
    bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, ' ');
  };
  const std::size_t count =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
  std::vector<unsigned char> data;
  result.clippedPixels = EncodePixels(pixels, count, bitpix, bscale, bzero, data);
  data.resize((data.size() + kBlock - 1) / kBlock * kBlock, 0);
  if (checksumRow >= 0 || datasumRow >= 0) {
    const std::uint32_t dataSum = OnesComplementSum(data.data(), data.size());
    if (datasumRow >= 0) {
      header[datasumRow] = tellwyn::FormatC("DATASUM = '%-8u'           / data unit checksum",
                                            static_cast<unsigned>(dataSum));
    }
    if (checksumRow >= 0) {
      putHeader();
      const std::uint32_t total = OnesComplementSum(bytes.data(), bytes.size(), dataSum);
      header[checksumRow] = checksumCard(EncodeChecksum(total));
    }
  }
  putHeader();
  bytes.insert(bytes.end(), data.begin(), data.end());

  const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  switch (written.status) {
    case tellwyn::AtomicWriteStatus::kOk:
      break;
    // Nothing could be opened for writing: the file is read-only, or no
    // file can be made in its folder.
    case tellwyn::AtomicWriteStatus::kNotWritable:
    case tellwyn::AtomicWriteStatus::kCannotCreateTemporary:
      result.status = WriteStatus::CannotOpen;
      break;
    case tellwyn::AtomicWriteStatus::kCannotSetMode:
    case tellwyn::AtomicWriteStatus::kWriteFailed:
    case tellwyn::AtomicWriteStatus::kFlushFailed:
    case tellwyn::AtomicWriteStatus::kCloseFailed:
    case tellwyn::AtomicWriteStatus::kRenameFailed:
      result.status = WriteStatus::WriteFailed;
      break;
  }
  if (!written.ok()) result.detail = std::strerror(written.systemError);
  return result;
}

}  // namespace vantreel
