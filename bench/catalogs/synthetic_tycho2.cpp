/*
 * Writes a synthetic Tycho-2 main catalogue. WriteSyntheticTycho2 draws each star from a seeded
 * generator, fills one reused 208-byte line through Put and hands it to Sink. Sink gathers the
 * bytes in a 1 MiB buffer and flushes them either to a gzip stream at level 1 or to a plain file.
 * Its ok_ flag stays false after the first failed write or close, so the result of Close covers
 * the whole run.
 */
#include "bench/catalogs/synthetic_tycho2.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "common/angle_units.h"
#include "common/text_format.h"

namespace bench {
namespace {

// Right-aligns `text` into bytes first..last (1-based) of `line`.
void Put(char* line, int first, int last, std::string_view text) {
  // The span is blanked first so nothing of the previous record remains, and text that is too long
  // keeps its leading characters. Example: bytes 16..27 give a width of 12, so a 10-character
  // value lands in bytes 18..27.
  const int width = last - first + 1;
  if (static_cast<int>(text.size()) > width) text = text.substr(0, static_cast<size_t>(width));
  std::memset(line + first - 1, ' ', static_cast<size_t>(width));
  std::memcpy(line + last - text.size(), text.data(), text.size());
}

std::string Fixed(double value, int decimals) { return tellwyn::FormatFixed(value, 0, decimals); }

class Sink {
 public:
  Sink(const std::string& path, bool compressed) : compressed_(compressed) {
    if (compressed) gz_ = gzopen(path.c_str(), "wb1");
    else file_ = std::fopen(path.c_str(), "wb");
    buffer_.reserve(1 << 20);
  }
  ~Sink() { Close(); }
  bool ok() const { return ok_ && (compressed_ ? gz_ != nullptr : file_ != nullptr); }
  void Write(const char* data, size_t size) {
    buffer_.insert(buffer_.end(), data, data + size);
    if (buffer_.size() >= (1 << 20)) Flush();
  }
  bool Close() {
    Flush();
    if (gz_ && gzclose(gz_) != Z_OK) ok_ = false;
    if (file_ && std::fclose(file_) != 0) ok_ = false;
    // Nulling the handles means the destructor's later Close only flushes an empty buffer.
    gz_ = nullptr;
    file_ = nullptr;
    return ok_;
  }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    // The && stops further writes once one has failed; gzwrite returns 0 on error.
    if (gz_) ok_ = ok_ && gzwrite(gz_, buffer_.data(), static_cast<unsigned>(buffer_.size())) > 0;
    if (file_) ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
  }
  bool compressed_;
  gzFile gz_ = nullptr;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  bool ok_ = true;
};

}  // namespace

bool WriteSyntheticTycho2(const std::string& path, long count, bool compressed, uint64_t seed) {
  Sink sink(path, compressed);
  if (!sink.ok()) return false;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> motion(0.0, 25.0);

  char line[208];
  std::memset(line, ' ', sizeof line);
  // Separators are written once. Every Put range lies between two of them, so they survive all
  // records, and fields that are never Put stay blank.
  for (int column : {13, 15, 28, 41, 49, 57, 61, 65, 70, 75, 83, 91, 94, 98, 102, 106, 110, 117, 123, 130, 136, 140,
                     142, 152, 165, 178, 183, 188, 194, 200, 202})
    line[column - 1] = '|';
  line[206] = '\r';
  line[207] = '\n';

  for (long i = 0; i < count; ++i) {
    const double ra = 360.0 * unit(random);
    // Taking asin of a uniform value in -1..1 makes sin(dec) uniform, which spreads stars evenly
    // over the sphere instead of crowding the poles.
    const double dec = std::asin(2.0 * unit(random) - 1.0) * tellwyn::kDegreesPerRadian;
    const double vt = 7.0 + 5.5 * std::sqrt(unit(random));
    const double bt = vt + 0.1 + 1.2 * unit(random);
    // One draw picks the record kind: below 0.006 there is no mean position or motion, 0.96..0.97
    // has no VT, and above 0.97 has no BT. The ranges never overlap.
    const double kind = unit(random);
    const bool observedOnly = kind < 0.006;    // pflag X
    const bool noBt = kind > 0.97;             // VT only
    const bool noVt = kind > 0.96 && kind <= 0.97;  // BT only

    Put(line, 1, 4, tellwyn::FormatInt(1 + i % 9537, 4));
    Put(line, 6, 10, tellwyn::FormatInt(i % 99999, 5));
    line[11] = '1';
    line[13] = observedOnly ? 'X' : ' ';
    Put(line, 16, 27, observedOnly ? "" : Fixed(ra, 8));
    Put(line, 29, 40, observedOnly ? "" : Fixed(dec, 8));
    Put(line, 42, 48, observedOnly ? "" : Fixed(motion(random), 1));
    Put(line, 50, 56, observedOnly ? "" : Fixed(motion(random), 1));
    Put(line, 92, 93, "4");
    Put(line, 111, 116, noBt ? "" : Fixed(bt, 3));
    Put(line, 118, 122, noBt ? "" : "0.158");
    Put(line, 124, 129, noVt ? "" : Fixed(vt, 3));
    Put(line, 131, 135, noVt ? "" : "0.223");
    Put(line, 137, 139, "999");
    Put(line, 153, 164, Fixed(ra + 1e-5, 8));
    Put(line, 166, 177, Fixed(dec - 1e-5, 8));
    Put(line, 179, 182, "1.67");
    Put(line, 184, 187, "1.54");
    sink.Write(line, sizeof line);
  }
  return sink.Close();
}

}  // namespace bench
