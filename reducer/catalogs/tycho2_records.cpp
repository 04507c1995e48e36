/*
 * Parses Tycho-2 main catalogue lines by fixed 1-based columns into a TychoStar, and packs such a
 * star into a 16-byte little-endian record and back. ParseTychoLine checks length and separators
 * first, then the pflag, position, proper motions and magnitudes, and returns the first problem
 * found as a Damaged line. Its magnitude limit matches the encoder's, so of the parsed values only
 * the proper motions can still make EncodeTychoRecord fail. TychoRecordBefore compares encoded
 * records directly, so sorting needs no decoding.
 */
#include "reducer/catalogs/tycho2_records.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/text_format.h"
#include "reducer/catalogs/catalogue_line.h"

namespace kestrune {
namespace {

// Bytes first..last (1-based, inclusive) of the line, blanks trimmed; empty
// where the line is shorter.
std::string_view Columns(std::string_view line, size_t first, size_t last) {
  // A field that starts past the end is empty; one that runs past the end is cut there, so columns
  // 5..9 of a 7-byte line give bytes 5..7.
  if (line.size() < first) return {};
  std::string_view field = line.substr(first - 1, std::min(last, line.size()) - first + 1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// A numeric field: empty when blank, `bad` set when it holds something else.
std::optional<double> NumberField(std::string_view line, size_t first, size_t last, bool& bad) {
  const std::string_view text = Columns(line, first, last);
  // Blank is returned as absent, not as bad, so callers can tell a missing value from a damaged
  // one; a nonblank field goes to FiniteNumber, which reports through `bad`.
  if (text.empty()) return std::nullopt;
  return FiniteNumber(text, bad);
}

constexpr auto Damaged = DamagedLine<TychoLine>;

void PutInt32(unsigned char* p, int32_t value) {
  // Shifting the unsigned copy writes the low byte first on any host and keeps the shifts defined
  // for negative values.
  const auto u = static_cast<uint32_t>(value);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

void PutInt16(unsigned char* p, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
}

int32_t GetInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

int16_t GetInt16(const unsigned char* p) {
  // The bytes are joined as unsigned 16 bits and then reinterpreted, so 0xFFFF reads back as -1.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The range is symmetric and -32768 is rejected too, so ±3276.8 mas/yr fails while ±3276.7 passes.
bool FitsInt16(double scaled) { return scaled >= -32767.0 && scaled <= 32767.0; }

// Positions of the '|' separators around the fields read here.
constexpr size_t kSeparators[] = {13, 15, 28, 41, 49, 57, 110, 117, 123, 130, 152, 165, 178};

}  // namespace

double JohnsonV(double bt, double vt) { return vt - 0.090 * (bt - vt); }

double JohnsonBMinusV(double bt, double vt) { return 0.850 * (bt - vt); }

TychoLine ParseTychoLine(std::string_view line) {
  // 178 characters cover the last separator and every column read below, so later reads need no
  // bounds checks.
  if (line.size() < 178) return Damaged("too short for a Tycho-2 record (" + std::to_string(line.size()) +
                                        " characters)");
  for (size_t column : kSeparators) {
    if (line[column - 1] != '|') return Damaged("no '|' at column " + std::to_string(column));
  }

  // Index 13 is column 14, between the separators at 13 and 15.
  const char pflag = line[13];
  if (pflag != ' ' && pflag != 'P' && pflag != 'X') return Damaged(std::string("unknown pflag '") + pflag + "'");

  // One flag is shared by every NumberField call. A bad position field returns before the
  // magnitudes are read, so the check after BT and VT sees only their errors.
  bool bad = false;
  TychoStar star;
  if (pflag == 'X') {
    // No mean position and no proper motion: the observed position.
    const auto ra = NumberField(line, 153, 164, bad);
    const auto dec = NumberField(line, 166, 177, bad);
    if (bad || !ra || !dec) return Damaged("pflag X without an observed position");
    star.raDegrees = *ra;
    star.decDegrees = *dec;
  } else {
    const auto ra = NumberField(line, 16, 27, bad);
    const auto dec = NumberField(line, 29, 40, bad);
    const auto pmRa = NumberField(line, 42, 48, bad);
    const auto pmDec = NumberField(line, 50, 56, bad);
    if (bad || !ra || !dec) return Damaged("no readable mean position");
    // A readable position with either motion blank is reported apart from an unreadable position.
    if (!pmRa || !pmDec) return Damaged("a mean position without proper motions");
    star.raDegrees = *ra;
    star.decDegrees = *dec;
    star.pmRa = *pmRa;
    star.pmDec = *pmDec;
  }
  // RA must lie in [0, 360) and Dec in [-90, 90]; a Dec of 95 stops here.
  if (star.raDegrees < 0.0 || star.raDegrees >= 360.0 || star.decDegrees < -90.0 || star.decDegrees > 90.0)
    return Damaged("position out of range");

  const auto bt = NumberField(line, 111, 116, bad);
  const auto vt = NumberField(line, 124, 129, bad);
  if (bad) return Damaged("unreadable BT or VT magnitude");

  TychoLine result;
  if (!bt && !vt) {
    result.kind = TychoLineKind::NoMagnitude;
    return result;
  }
  if (bt && vt) {
    star.v = JohnsonV(*bt, *vt);
    star.bMinusV = JohnsonBMinusV(*bt, *vt);
  } else {
    // With only one magnitude, V is that magnitude and bMinusV stays empty.
    star.v = bt ? *bt : *vt;
  }
  // Same scaling and rounding as EncodeTychoRecord, so the magnitude of any Star fits its field; V
  // = 40 gives 40000 and is Damaged.
  if (!FitsInt16(std::round(star.v * 1000.0))) return Damaged("magnitude out of range");
  result.kind = TychoLineKind::Star;
  result.star = star;
  return result;
}

bool EncodeTychoRecord(const TychoStar& star, TychoRecord& record) {
  // All four 16-bit values are checked before any byte is written, so on failure the record is
  // untouched.
  const double pmRa = std::round(star.pmRa * 10.0);
  const double pmDec = std::round(star.pmDec * 10.0);
  const double mag = std::round(star.v * 1000.0);
  const double extra = std::round(star.bMinusV.value_or(kUnknownBMinusV) * 10.0);
  if (!FitsInt16(pmRa) || !FitsInt16(pmDec) || !FitsInt16(mag) || !FitsInt16(extra)) return false;

  // 24 h is 0 h.
  int64_t ra = std::llround(star.raDegrees / 15.0 * 1e7);
  if (ra >= 240000000) ra -= 240000000;
  // ±90 degrees becomes ±900000000, inside int32.
  const int64_t dec = std::llround(star.decDegrees * 1e7);

  PutInt32(record.data(), static_cast<int32_t>(ra));
  PutInt32(record.data() + 4, static_cast<int32_t>(dec));
  PutInt16(record.data() + 8, static_cast<int16_t>(pmRa));
  PutInt16(record.data() + 10, static_cast<int16_t>(pmDec));
  PutInt16(record.data() + 12, static_cast<int16_t>(mag));
  PutInt16(record.data() + 14, static_cast<int16_t>(extra));
  return true;
}

DecodedTychoRecord DecodeTychoRecord(const TychoRecord& record) {
  DecodedTychoRecord d;
  // The scale factors undo those of the encoder, and RA comes back in hours, not degrees.
  d.raHours = GetInt32(record.data()) * 1e-7;
  d.decDegrees = GetInt32(record.data() + 4) * 1e-7;
  d.pmRa = GetInt16(record.data() + 8) * 0.1;
  d.pmDec = GetInt16(record.data() + 10) * 0.1;
  d.magnitude = GetInt16(record.data() + 12) * 0.001;
  d.extra = GetInt16(record.data() + 14) * 0.1;
  return d;
}

bool TychoRecordBefore(const TychoRecord& a, const TychoRecord& b) {
  const int32_t raA = GetInt32(a.data()), raB = GetInt32(b.data());
  if (raA != raB) return raA < raB;
  const int32_t decA = GetInt32(a.data() + 4), decB = GetInt32(b.data() + 4);
  if (decA != decB) return decA < decB;
  // Ties fall back to the raw byte order of motions, magnitude and colour. Being little-endian,
  // this is not their numeric order, but it makes the order total for records that differ in any
  // byte.
  return std::memcmp(a.data() + 8, b.data() + 8, 8) < 0;
}

}  // namespace kestrune
