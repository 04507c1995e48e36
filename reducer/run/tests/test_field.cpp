/*
 * Builds fixtures for the reducer tests: a self-deleting scratch folder, a synthetic star field
 * with sky positions, an APC file and 16-bit FITS frames made from that field, and small helpers
 * for ZIP archives, raw bytes, lines and folder listings. MakeSyntheticField places stars on the
 * tangent plane and projects them to right ascension and declination. WriteFieldApc writes those
 * sky positions, while WriteFieldFrame renders the same tangent-plane offsets as pixels, so the
 * catalogue and the images describe one field. SyntheticNight ties these together in its scratch
 * folder, writing the APC file first and then one frame per requested time.
 */
#include "reducer/run/tests/test_field.h"

#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/angle_units.h"

namespace kestrune_test {
namespace fs = std::filesystem;

namespace {
constexpr double kDegToRad = tellwyn::kRadiansPerDegree;
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
  // null-terminated buffer.
  std::string pattern = (fs::temp_directory_path() / "kestrune-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a scratch folder");
  // The path keeps a trailing slash so that callers can append names directly, as scratch.path() +
  // "tmp/" does.
  path_ = std::string(buffer.data()) + "/";
}

ScratchFolder::~ScratchFolder() {
  // Errors are ignored so that the destructor never throws while removing the folder and
  // everything left in it.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

SyntheticField MakeSyntheticField(uint64_t seed) {
  SyntheticField field;
  synth::SynthRandom random(seed);
  // Stars stay at least 20 pixels from each edge; the half extents are converted to arcseconds so
  // that star offsets are tangent-plane coordinates rather than pixels.
  const double halfW = (field.width / 2.0 - 20.0) * field.pixelScale;   // arcsec
  const double halfH = (field.height / 2.0 - 20.0) * field.pixelScale;
  // field.ra is in hours, hence the factor of 15 to reach degrees before radians.
  const double ra0 = field.ra * 15.0 * kDegToRad;
  const double dec0 = field.dec * kDegToRad;
  for (int i = 0; i < 40; ++i) {
    FieldStar star;
    star.xi = (2.0 * random.Uniform() - 1.0) * halfW;
    star.eta = (2.0 * random.Uniform() - 1.0) * halfH;
    star.mag = 9.0 + 3.0 * random.Uniform();
    // Tangent-plane position back to the sky.
    const double xi = star.xi / 3600.0 * kDegToRad;
    const double eta = star.eta / 3600.0 * kDegToRad;
    // Inverse gnomonic projection of the offset (xi, eta) about the field centre (ra0, dec0); both
    // angles share this denominator.
    const double denom = std::cos(dec0) - eta * std::sin(dec0);
    double ra = ra0 + std::atan2(xi, denom);
    const double dec = std::atan2((std::sin(dec0) + eta * std::cos(dec0)) * std::cos(ra - ra0), denom);
    // Back to hours and wrapped into [0, 24), so a star at -0.1h, just west of 0h, becomes 23.9h.
    ra = std::fmod(ra / kDegToRad / 15.0 + 24.0, 24.0);
    star.ra = ra;
    star.dec = dec / kDegToRad;
    field.stars.push_back(star);
  }
  std::vector<size_t> order(field.stars.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Ascending magnitude puts the brightest stars first, so the five marked as comparison stars are
  // the brightest five of the 40.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return field.stars[a].mag < field.stars[b].mag; });
  for (size_t k = 0; k < 5; ++k) field.stars[order[k]].comparison = true;
  return field;
}

void WriteFieldApc(const SyntheticField& field, const std::string& apcPath) {
  std::ofstream out(apcPath, std::ios::binary);
  char line[200];
  // The field centre is split into whole hours, minutes and rounded seconds; an ra of 12.5 gives
  // 12h30m0s.
  const int raH = static_cast<int>(field.ra);
  const double raMinF = (field.ra - raH) * 60.0;
  const int raM = static_cast<int>(raMinF);
  const int raS = static_cast<int>(std::lround((raMinF - raM) * 60.0));
  const int decD = static_cast<int>(field.dec);
  const double decMinF = (std::fabs(field.dec) - std::abs(decD)) * 60.0;
  const int decM = static_cast<int>(decMinF);
  const int decS = static_cast<int>(std::lround((decMinF - decM) * 60.0));
  std::snprintf(line, sizeof line, "%s %2dh%2dm%2ds %3dd%2dm%2ds\r\n", field.name.c_str(), raH, raM, raS, decD, decM,
                decS);
  out << line;
  for (const FieldStar& s : field.stars) {
    const int h = static_cast<int>(std::floor(s.ra));
    const double t = (s.ra - h) * 60.0;
    const int m = static_cast<int>(std::floor(t));
    const double sec = (t - m) * 60.0;
    const double ad = std::fabs(s.dec);
    int d = static_cast<int>(std::floor(ad));
    const double u = (ad - d) * 60.0;
    const int dm = static_cast<int>(std::floor(u));
    const double ds = (u - dm) * 60.0;
    // The absolute value is floored first and the sign applied after, so -5.25 gives -5 degrees 15
    // minutes rather than -6.
    if (s.dec < 0) d = -d;
    // Each star line holds its sky position with fractional seconds, its magnitude, and c for a
    // comparison star or - otherwise; the remaining columns are written as zero, and lines end in
    // CRLF.
    std::snprintf(line, sizeof line, "%6d   %2d %2d %6.3f  %3d %2d %6.3f %6.1f %6.1f   %6.3f   %4.1f  %c\r\n", 0, h,
                  m, sec, d, dm, ds, 0.0, 0.0, s.mag, 0.0, s.comparison ? 'c' : '-');
    out << line;
  }
}

synth::FrameHeader FieldHeader(const SyntheticField& field) {
  synth::FrameHeader header;
  header.dateObs = "2004-05-12";
  header.timeObs = "21:03:15";
  header.exposure = 60.0;
  header.filter = "V";
  header.object = field.name;
  return header;
}

bool WriteFieldFrame(const SyntheticField& field, const std::string& path, const synth::FrameHeader& header,
                     uint64_t noiseSeed) {
  std::vector<synth::SynthStar> stars;
  for (const FieldStar& s : field.stars) {
    synth::SynthStar star;
    // The same tangent-plane offsets, divided by the pixel scale, give pixel positions about the
    // frame centre.
    star.x = field.width / 2.0 + s.xi / field.pixelScale;
    star.y = field.height / 2.0 + s.eta / field.pixelScale;
    // Flux is 200000 at magnitude 9 and falls tenfold every 2.5 magnitudes, so magnitude 11.5
    // gives 20000.
    star.flux = 200000.0 * std::pow(10.0, -0.4 * (s.mag - 9.0));
    star.fwhm = 2.5;
    stars.push_back(star);
  }
  synth::SynthFrameOptions options;
  options.width = field.width;
  options.height = field.height;
  options.sky = 1000.0;
  options.readNoise = 10.0;
  options.seed = noiseSeed;
  const std::vector<float> pixels = synth::RenderFrame(stars, options);
  return synth::WriteFits16(path, pixels, field.width, field.height, header);
}

SyntheticNight::SyntheticNight(const std::vector<std::string>& times) : field(MakeSyntheticField()) {
  fs::create_directories(scratch.path() + "APCs");
  fs::create_directories(scratch.path() + "night");
  WriteFieldApc(field, scratch.path() + "APCs/synth1.apc");
  for (size_t i = 0; i < times.size(); ++i) {
    synth::FrameHeader header = FieldHeader(field);
    // An empty time gives a frame with no observation date; any other time replaces the default
    // time on the default date.
    if (times[i].empty()) header.dateObs.clear();
    else header.timeObs = times[i];
    const std::string path = scratch.path() + "night/f" + std::to_string(i + 1) + ".fits";
    // Each frame gets its own noise seed (11 for f1.fits, 12 for f2.fits), so no two frames share
    // the same noise.
    if (!WriteFieldFrame(field, path, header, 11 + i)) throw std::runtime_error("cannot write " + path);
    frames.push_back(path);
  }
}

bool WriteZip(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const auto& [name, bytes] : entries) {
    // A folder entry holds no data (a buffer handed over for it would leak).
    if (!name.empty() && name.back() == '/') {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        zip_discard(archive);
        return false;
      }
      continue;
    }
    // libzip reads the buffer at close; give it its own copy to free.
    void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // A source that was never added still belongs to the caller and must be freed; zip_discard
      // then drops the archive without writing it.
      if (source) zip_source_free(source);
      zip_discard(archive);
      return false;
    }
  }
  // Entries are written only at close, so a close failure means the archive was not created.
  return zip_close(archive) == 0;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // Strips the carriage return left by CRLF endings, such as those on the APC lines written
    // above.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  // Because an error code is passed, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  // Returns bare file names, sorted so that the result does not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kestrune_test
