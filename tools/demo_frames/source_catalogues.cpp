/*
 * Decodes the binary Tycho-2 extract one fixed 16-byte record at a time and reads the GCVS list
 * line by line. Both readers clear the output vector only after the file has opened.
 */
#include "tools/demo_frames/source_catalogues.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace demo {
namespace {

// Bytes are assembled as unsigned and then cast, so a set top bit gives a negative value whatever
// the host's byte order.
int32_t Int32Le(const unsigned char* p) {
  const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                     (uint32_t(p[3]) << 24);
  return static_cast<int32_t>(u);
}

int16_t Int16Le(const unsigned char* p) {
  return static_cast<int16_t>(uint16_t(p[0]) | (uint16_t(p[1]) << 8));
}

}  // namespace

TychoStar DecodeTychoRecord(const unsigned char* record) {
  TychoStar s;
  // Scales: RA 1e-7 h, Dec 1e-7 deg, proper motions 0.1 mas/yr, V 0.001 mag, extra 0.1; for
  // example 9400 becomes 9.400.
  s.ra = Int32Le(record) * 1e-7;
  s.dec = Int32Le(record + 4) * 1e-7;
  s.pmRa = Int16Le(record + 8) * 0.1;
  s.pmDec = Int16Le(record + 10) * 0.1;
  s.vmag = Int16Le(record + 12) * 0.001;
  s.extra = Int16Le(record + 14) * 0.1;
  return s;
}

bool ReadTychoCatalogue(const std::string& path, std::vector<TychoStar>& stars,
                        std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  stars.clear();
  unsigned char record[16];
  // A short final piece makes read fail, so it is never decoded.
  while (in.read(reinterpret_cast<char*>(record), sizeof record)) {
    stars.push_back(DecodeTychoRecord(record));
  }
  return true;
}

bool ReadGcvsList(const std::string& path, std::vector<GcvsStar>& stars, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  stars.clear();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    GcvsStar s;
    // The first line without four numbers ends the list, and the lines after it are not read; the
    // call still returns true.
    if (!(fields >> s.number >> s.ra >> s.dec >> s.mag)) break;
    stars.push_back(s);
  }
  return true;
}

}  // namespace demo
