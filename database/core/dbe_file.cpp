/*
 * Reads and writes the DBE database image. Little-endian helpers put and get fixed-width integers
 * and raw IEEE float bits byte by byte. EncodeDatabase lays out the header text, the two counts,
 * the per-star cell counts, the observation times, the star records and the cell records in that
 * order. DecodeDatabase checks every count and length against the byte size before it fills a
 * local PhotometryDatabase, and moves that into the caller's database only at the end, so any
 * failure leaves the caller's data as it was. LoadDatabase and SaveDatabase wrap the two with file
 * I/O and report through a DatabaseSink's status panels 5 and 6 and its message boxes.
 */
#include "database/core/dbe_file.h"

#include <cctype>
#include <cstring>

#include "common/atomic_file.h"
#include "common/text_format.h"

namespace morvane {

namespace {

// Star and cell records are 8 + 8 + 4 + 4 + 4 + 4 = 32 bytes each, the same bytes the Put and Get
// calls below move per record.
constexpr size_t kHeaderSize = 64;
constexpr size_t kStarSize = 32;
constexpr size_t kCellSize = 32;

void PutU32(std::string& out, uint32_t v) {
  // The least significant byte comes first, so 0x01020304 is stored as bytes 04 03 02 01 on any
  // host.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutI32(std::string& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
void PutF32(std::string& out, float v) {
  uint32_t bits;
  // memcpy moves the float's bit pattern into an integer without breaking aliasing rules; the file
  // holds the raw IEEE bits.
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}
void PutF64(std::string& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutU64(out, bits);
}

uint32_t GetU32(const unsigned char* p) {
  // Each byte is widened to uint32_t before shifting, so p[3] << 24 cannot overflow a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t GetU64(const unsigned char* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }
// The unsigned bits are reinterpreted as signed, so bytes FF FF FF FF read as -1, which the
// decoder's negative-count checks catch.
int32_t GetI32(const unsigned char* p) { return static_cast<int32_t>(GetU32(p)); }
float GetF32(const unsigned char* p) {
  uint32_t bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
double GetF64(const unsigned char* p) {
  uint64_t bits = GetU64(p);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Splits the header text like sscanf("%s %f"): the first blank-delimited
// word is the field name, a following number the offset (else 0).
void ParseHeader(std::string_view text, std::string& fieldName, float& offset) {
  size_t i = 0;
  auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (i < text.size() && isBlank(text[i])) ++i;
  size_t start = i;
  while (i < text.size() && !isBlank(text[i])) ++i;
  fieldName.assign(text.substr(start, i - start));
  offset = 0.0f;
  // Whatever follows the name goes to ParseDoublePrefix, and the offset stays 0 when no number is
  // found; for example, "M67 12.5000" gives the name "M67" and an offset of 12.5.
  if (auto value = tellwyn::ParseDoublePrefix(text.substr(i))) offset = static_cast<float>(*value);
}

}  // namespace

const char* DbeStatusMessage(DbeStatus status) {
  switch (status) {
    case DbeStatus::Ok: return "no error";
    case DbeStatus::HeaderTooLong: return "the field name is too long for the database header";
    case DbeStatus::Truncated: return "the database file is truncated";
    case DbeStatus::Corrupt: return "the database file is damaged";
    case DbeStatus::TooManyCells: return "a star has more cells than there are observations";
  }
  return "unknown error";
}

std::string FormatDbeHeader(const std::string& fieldName, float magnitudeOffset) {
  // Width 8 with four decimals: the field "NGC" with offset 1.5 gives "NGC   1.5000".
  return fieldName + " " + tellwyn::FormatFixed(magnitudeOffset, 8, 4);
}

DbeStatus EncodeDatabase(const PhotometryDatabase& db, float magnitudeOffset, std::string& bytes) {
  std::string header = FormatDbeHeader(db.fieldName, magnitudeOffset);
  // Using >= rather than > keeps at least one NUL byte after the text inside the 64 bytes, as the
  // NUL-ended header needs, so a 64-character header is refused.
  if (header.size() >= kHeaderSize) return DbeStatus::HeaderTooLong;
  std::string out;
  // This reserves the exact final size so the appends never reallocate; the 8 is the two int32
  // counts.
  out.reserve(kHeaderSize + 8 + 4 * db.counts.size() + 8 * db.observationTimes.size() +
              kStarSize * db.stars.size() + kCellSize * db.cells.size());
  out.append(header);
  out.append(kHeaderSize - header.size(), '\0');
  // The decoder reads exactly StarCount cell counts and star records, then as many cell records as
  // those counts add up to, so counts, stars and cells must agree with the values written here.
  PutI32(out, db.StarCount());
  PutI32(out, db.ObservationCount());
  for (int32_t c : db.counts) PutI32(out, c);
  for (double t : db.observationTimes) PutF64(out, t);
  for (const DatabaseStar& s : db.stars) {
    PutF64(out, s.ra);
    PutF64(out, s.dec);
    PutF32(out, s.meanMag);
    PutF32(out, s.sigmaMag);
    PutI32(out, s.variable);
    PutI32(out, s.gridRow);
  }
  for (const DatabaseCell& c : db.cells) {
    PutF64(out, c.ra);
    PutF64(out, c.dec);
    PutF32(out, c.mag);
    PutF32(out, c.err);
    PutI32(out, c.observation);
    // The reserved word pads the cell to 32 bytes; it is written as zero and skipped when reading.
    PutI32(out, 0);
  }
  // The caller's buffer is replaced only on success; HeaderTooLong returns before touching it.
  bytes.swap(out);
  return DbeStatus::Ok;
}

DbeStatus DecodeDatabase(std::string_view bytes, PhotometryDatabase& db, float& magnitudeOffset,
                         std::string* detail, int32_t* badStar) {
  // The reason is stored only when the caller passed a detail pointer; returning the status lets
  // each check end in a single return.
  auto fail = [&](DbeStatus status, const std::string& why) {
    if (detail) *detail = why;
    return status;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint64_t size = bytes.size();
  // At 72 bytes (header plus two counts), this is the smallest valid file: an empty database.
  if (size < kHeaderSize + 8)
    return fail(DbeStatus::Truncated, "the file holds only " + std::to_string(size) + " bytes");

  size_t textLength = 0;
  while (textLength < kHeaderSize && p[textLength] != 0) ++textLength;
  PhotometryDatabase loaded;
  float offset = 0.0f;
  ParseHeader(bytes.substr(0, textLength), loaded.fieldName, offset);

  int32_t nStars = GetI32(p + 64);
  int32_t nObs = GetI32(p + 68);
  if (nStars < 0 || nObs < 0)
    return fail(DbeStatus::Corrupt, "negative counts of stars (" + std::to_string(nStars) +
                                        ") or observations (" + std::to_string(nObs) + ")");
  uint64_t pos = 72;
  // The sum is computed in 64 bits, so even counts near INT32_MAX cannot wrap. For example, 2
  // stars and 3 observations need 72 + 8 + 24 + 64 = 168 bytes before any cells.
  uint64_t fixedEnd = pos + 4ull * nStars + 8ull * nObs + kStarSize * uint64_t(nStars);
  // This check comes before any count is read or any vector is sized, so a bogus count cannot read
  // past the buffer.
  if (fixedEnd > size)
    return fail(DbeStatus::Truncated, "the file needs at least " + std::to_string(fixedEnd) +
                                          " bytes for its stars and observations but holds " +
                                          std::to_string(size));

  loaded.counts.resize(nStars);
  uint64_t nCells = 0;
  for (int32_t k = 0; k < nStars; ++k) {
    int32_t c = GetI32(p + pos + 4ull * k);
    if (c < 0) return fail(DbeStatus::Corrupt, "star " + std::to_string(k) + " has a negative cell count");
    // A star cannot have more cells than there are observations; the offending index goes to
    // badStar for LoadDatabase's status text.
    if (c > nObs) {
      if (badStar) *badStar = k;
      return fail(DbeStatus::TooManyCells, "star " + std::to_string(k) + " has " + std::to_string(c) +
                                               " cells but there are " + std::to_string(nObs) +
                                               " observations");
    }
    loaded.counts[k] = c;
    // Each count is at most nObs, so nCells stays below 2^62 and cannot overflow.
    nCells += static_cast<uint64_t>(c);
  }
  pos += 4ull * nStars;
  // Continuing the example, counts of 3 and 1 require exactly 168 + 32 * 4 = 296 bytes; one byte
  // more is Corrupt and one byte less is Truncated.
  uint64_t expected = fixedEnd + kCellSize * nCells;
  if (expected > size)
    return fail(DbeStatus::Truncated, "the file needs " + std::to_string(expected) + " bytes for " +
                                          std::to_string(nCells) + " cells but holds " + std::to_string(size));
  if (expected < size)
    return fail(DbeStatus::Corrupt, "the file holds " + std::to_string(size - expected) +
                                        " bytes more than its counts announce");

  loaded.observationTimes.resize(nObs);
  for (int32_t i = 0; i < nObs; ++i) loaded.observationTimes[i] = GetF64(p + pos + 8ull * i);
  pos += 8ull * nObs;

  loaded.stars.resize(nStars);
  for (int32_t k = 0; k < nStars; ++k, pos += kStarSize) {
    DatabaseStar& s = loaded.stars[k];
    s.ra = GetF64(p + pos);
    s.dec = GetF64(p + pos + 8);
    s.meanMag = GetF32(p + pos + 16);
    s.sigmaMag = GetF32(p + pos + 20);
    s.variable = GetI32(p + pos + 24);
    // The stored gridRow is skipped, and every loaded star starts at -1.
    s.gridRow = -1;
  }
  loaded.cells.resize(nCells);
  for (uint64_t i = 0; i < nCells; ++i, pos += kCellSize) {
    DatabaseCell& c = loaded.cells[i];
    c.ra = GetF64(p + pos);
    c.dec = GetF64(p + pos + 8);
    c.mag = GetF32(p + pos + 16);
    c.err = GetF32(p + pos + 20);
    c.observation = GetI32(p + pos + 24);
    // Every cell must name an existing observation in the range 0 .. nObs-1.
    if (c.observation < 0 || c.observation >= nObs)
      return fail(DbeStatus::Corrupt, "cell " + std::to_string(i) + " refers to observation " +
                                          std::to_string(c.observation) + " of " + std::to_string(nObs));
  }

  // Only here is the caller's data replaced; every earlier failure returns with db and
  // magnitudeOffset untouched.
  db = std::move(loaded);
  magnitudeOffset = offset;
  return DbeStatus::Ok;
}

bool LoadDatabase(const std::filesystem::path& path, PhotometryDatabase& db, DatabaseSettings& settings,
                  DatabaseSink& sink) {
  std::string bytes;
  if (!tellwyn::ReadWholeFile(path, bytes)) {
    sink.ShowMessage(kErrorCaption, "Could not open database file for loading");
    return false;
  }
  sink.SetStatusText(5, "Loading...");
  float offset = 0.0f;
  std::string detail;
  int32_t badStar = -1;
  DbeStatus status = DecodeDatabase(bytes, db, offset, &detail, &badStar);
  // The count is read back from the file for the status text. The offset 72 + 4 * badStar lies
  // inside the size that DecodeDatabase had already checked before it walked the counts.
  if (status == DbeStatus::TooManyCells) {
    // The file's own counts, for the status text "count  k  nStars".
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    int32_t nStars = GetI32(p + 64);
    int32_t count = GetI32(p + 72 + 4ull * badStar);
    sink.SetStatusText(5, std::to_string(count) + "  " + std::to_string(badStar) + "  " + std::to_string(nStars));
    sink.ShowMessage(kErrorCaption, "SOFTWARE FAILURE");
    return false;
  }
  if (status != DbeStatus::Ok) {
    // This clears "Loading..." before the error box appears.
    sink.SetStatusText(5, "");
    sink.ShowMessage(kErrorCaption, "Could not load database file '" + path.string() + "': " +
                                        DbeStatusMessage(status) + " (" + detail + ").");
    return false;
  }
  settings.magnitudeOffset = offset;
  // minDataPoints is recomputed from the new counts, replacing any earlier value.
  settings.minDataPoints = MinDataPointsForCounts(db.counts);
  sink.SetStatusText(5, "");
  sink.SetStatusText(6, "NCELLS: " + std::to_string(db.CellCount()));
  return true;
}

bool SaveDatabase(const std::filesystem::path& path, const PhotometryDatabase& db,
                  const DatabaseSettings& settings, DatabaseSink& sink) {
  std::string bytes;
  // Encoding comes before any disk access, so HeaderTooLong leaves the old file and any
  // temporaries as they were.
  DbeStatus status = EncodeDatabase(db, settings.magnitudeOffset, bytes);
  if (status != DbeStatus::Ok) {
    sink.ShowMessage(kErrorCaption, std::string("Could not open database file for saving.\n") +
                                        DbeStatusMessage(status) + ".");
    return false;
  }
  // A save killed part-way leaves its temporary file; the next save of the
  // database clears them away.
  tellwyn::RemoveAbandonedTemporaries(path);
  const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically(path, bytes);
  if (!written.ok()) {
    sink.ShowMessage(kErrorCaption,
                     "Could not open database file for saving.\n" + tellwyn::AtomicWriteMessage(written, path));
    return false;
  }
  sink.SetStatusText(5, "");
  return true;
}

}  // namespace morvane
