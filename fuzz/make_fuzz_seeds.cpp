// make_fuzz_seeds OUT_FOLDER CATALOGS_FOLDER: writes the seed corpora of the
// fuzz targets into OUT_FOLDER/<target>/ with the project's own writers (the
// synthetic frame writer, the viewer's FITS writer, the star list writer,
// the DBE encoder and the APC creator over the demo's source catalogues).
// PHT seeds come from a reduction run (see README.md).
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/database_model.h"
#include "database/core/dbe_file.h"
#include "reducer/astrometry/field_catalogue.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/header_cards.h"
#include "reducer/reduction/star_list_file.h"
#include "tools/synthframe/synth_frame.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; no error is checked, so a file that cannot be opened gives an
// empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders and replaces the file; a failed open or write ends the process with
// status 1.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Row-major pixels where pixel i is scale × (i mod 97) + 100: with scale 9, pixel 0 is 100, pixel
// 96 is 964 and pixel 97 is 100 again. The product is taken in size_t so the int sizes are not
// multiplied as ints.
std::vector<float> Ramp(int width, int height, float scale) {
  std::vector<float> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = scale * static_cast<float>(i % 97) + 100.0f;
  return pixels;
}

// Numeric values are right-aligned in a 20-character field after the 10 characters of keyword and
// "= ", so they end in column 30: BITPIX -32 gets 17 spaces before "-32".
std::vector<std::string> ImageCards(int bitpix, int width, int height) {
  return {"SIMPLE  =                    T",
          "BITPIX  = " + std::string(20 - std::to_string(bitpix).size(), ' ') + std::to_string(bitpix),
          "NAXIS   =                    2",
          "NAXIS1  = " + std::string(20 - std::to_string(width).size(), ' ') + std::to_string(width),
          "NAXIS2  = " + std::string(20 - std::to_string(height).size(), ' ') + std::to_string(height),
          "DATE-OBS= '2004-05-12'",
          "TIME-OBS= '21:03:15'",
          "EXPTIME =                 60.0",
          "OBJECT  = 'RTAND   '",
          "FILTER  = 'V       '",
          "END"};
}

// Small frames of every pixel type the writers produce.
std::vector<std::pair<std::string, std::string>> FitsSeeds(const fs::path& scratch) {
  // The order of the pairs matters: main takes fits[0] (frame16.fits) and fits[3] (viewer-32.fits)
  // by index.
  std::vector<std::pair<std::string, std::string>> seeds;
  synth::FrameHeader header;
  header.dateObs = "2004-05-12";
  header.timeObs = "21:03:15";
  header.filter = "V";
  header.object = "RTAND";
  const fs::path frame16 = scratch / "frame16.fits";
  synth::WriteFits16(frame16.string(), Ramp(16, 12, 9.0f), 16, 12, header);
  seeds.emplace_back("frame16.fits", ReadBytes(frame16));
  // The float frame uses scale 0.25 so fractional values appear (pixel 1 is 100.25); the integer
  // frames use scale 3.
  for (int bitpix : {16, 32, -32}) {
    const fs::path path = scratch / ("viewer" + std::to_string(bitpix) + ".fits");
    const std::vector<float> pixels = Ramp(9, 7, bitpix == -32 ? 0.25f : 3.0f);
    vantreel::WriteFitsFile(path.string(), ImageCards(bitpix, 9, 7), pixels.data(), 9, 7, bitpix, 1.0f, 0.0f);
    seeds.emplace_back(path.filename().string(), ReadBytes(path));
  }
  // A data-less primary header followed by an image extension. The writer
  // writes primary images only: the data-less header is made card by card,
  // and the extension's first card is put in place afterwards.
  std::string primary;
  for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    0", "EXTEND  =                    T", "END"}) {
    primary += vantreel::PadCard(card);
  }
  // Pads the data-less primary header with spaces to one 2880-byte FITS block, so the extension
  // starts on a block boundary.
  primary.resize(2880, ' ');
  const fs::path image = scratch / "extension.fits";
  const std::vector<float> pixels = Ramp(5, 4, 0.5f);
  vantreel::WriteFitsFile(image.string(), ImageCards(-32, 5, 4), pixels.data(), 5, 4, -32, 1.0f, 0.0f);
  std::string extension = ReadBytes(image);
  // The written file's first 80-byte card is replaced by XTENSION, turning the written primary
  // image into an image extension.
  extension.replace(0, 80, vantreel::PadCard("XTENSION= 'IMAGE   '"));
  seeds.emplace_back("extension.fits", primary + extension);
  return seeds;
}

// Builds the archive at path with libzip and returns its bytes; a name ending in '/' becomes a
// directory entry. Each buffer is copied into malloc'd memory and passed with the free flag set,
// so libzip owns and frees it; the extra byte keeps the allocation non-zero for an empty entry.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, const fs::path& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : entries) {
    if (!name.empty() && name.back() == '/') {
      zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    void* copy = std::malloc(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  return ReadBytes(path);
}

// Five records from the project's writer, each with different values, so the seed is 5 whole
// records.
std::string StarList() {
  std::ostringstream out;
  for (int i = 0; i < 5; ++i) {
    kestrune::StarListRecord record{12.5f + i, 30.25f + 2 * i, -8.5f + 0.1f * i, 0.01f, 3.2f, 0.1f};
    kestrune::WriteStarListRecord(out, record);
  }
  return out.str();
}

std::string Database() {
  morvane::PhotometryDatabase db;
  db.fieldName = "V_RTAND";
  db.observationTimes = {3138.1, 3139.2, 3140.3};
  // Three and two match the cells pushed below: three for the first position and two for the
  // second.
  db.counts = {3, 2};
  db.stars = {{23.18, 53.03, 10.1f, 0.02f, 0, -1}, {23.19, 53.05, 11.4f, 0.05f, 1, -1}};
  for (int obs = 0; obs < 3; ++obs) db.cells.push_back({23.18, 53.03, 10.1f + 0.01f * obs, 0.01f, obs});
  for (int obs = 0; obs < 2; ++obs) db.cells.push_back({23.19, 53.05, 11.4f - 0.02f * obs, 0.03f, obs * 2});
  std::string bytes;
  morvane::EncodeDatabase(db, 0.25f, bytes);
  return bytes;
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 when a seed or the APC cannot be made; the scratch
// folder name carries the process id so runs side by side do not share it.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUT_FOLDER CATALOGS_FOLDER\n");
    return 2;
  }
  const fs::path out(argv[1]);
  const fs::path catalogs(argv[2]);
  const fs::path scratch = fs::temp_directory_path() / ("make_fuzz_seeds-" + std::to_string(::getpid()));
  fs::create_directories(scratch);

  const auto fits = FitsSeeds(scratch);
  // Every FITS seed goes to both FITS targets.
  for (const auto& [name, bytes] : fits) {
    WriteBytes(out / "fits_reader_fuzz" / name, bytes);
    WriteBytes(out / "fits_writer_roundtrip_fuzz" / name, bytes);
  }
  // One archive with a single frame, and one with a folder entry, a frame inside it and a text
  // file, so the first entry is not always a plain file.
  WriteBytes(out / "zip_extract_fuzz" / "frame.zip", Zip({{"frame16.fits", fits[0].second}}, scratch / "a.zip"));
  WriteBytes(out / "zip_extract_fuzz" / "two.zip",
             Zip({{"night/", ""}, {"night/viewer-32.fits", fits[3].second}, {"extra.txt", "x"}}, scratch / "b.zip"));
  WriteBytes(out / "star_list_fuzz" / "swap.tmp", StarList());
  WriteBytes(out / "dbe_loader_fuzz" / "V_RTAND.dbe", Database());

  // Source catalogues: the demo's (made by its catalogue writer), the
  // Tycho-2 extract cut to a few records so the seed stays small.
  const std::string tycho = ReadBytes(catalogs / "tycho2.cat");
  const std::string gcvs = ReadBytes(catalogs / "gcvs.cat");
  // Keeps at most 16 × 40 = 640 bytes, the first 40 whole 16-byte records.
  WriteBytes(out / "tycho2_fuzz" / "tycho2.cat", tycho.substr(0, std::min<std::size_t>(tycho.size(), 16 * 40)));
  WriteBytes(out / "gcvs_fuzz" / "gcvs.cat", gcvs);
  // Field RTAND centred at 23 h 11.2 m, +53° 02', in a 2 × 2 degree box, stars brighter than
  // magnitude 11.
  kestrune::FieldCatalogueRequest request;
  request.fieldName = "RTAND";
  request.raHours = 23;
  request.raMinutes = 11;
  request.raTenths = 2;
  request.decDegrees = 53;
  request.decMinutes = 2;
  request.boxWidth = 2.0;
  request.boxHeight = 2.0;
  request.magnitudeLimit = 11.0;
  const fs::path apc = scratch / "rtand.apc";
  // The null sinks turn off progress and messages.
  if (kestrune::CreateFieldCatalogueFromFiles(request, apc.string(), (catalogs / "tycho2.cat").string(),
                                              (catalogs / "gcvs.cat").string(), nullptr, nullptr) != 0) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot create the APC from %s\n", catalogs.c_str());
    return 1;
  }
  WriteBytes(out / "apc_reader_fuzz" / "rtand.apc", ReadBytes(apc));
  fs::remove_all(scratch);
  return 0;
}
