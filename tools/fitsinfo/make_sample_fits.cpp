// Writes the small demonstration frame the build ships as sample.fits: a
// 64 x 48 16-bit image (BZERO 32768) of a sky background with a few stars,
// and the header keywords a reducer looks for.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Pads or cuts the text to the fixed 80-character card length.
std::string Card(const std::string& text) {
  std::string card = text.substr(0, 80);
  card.resize(80, ' ');
  return card;
}

std::string ValueCard(const std::string& key, const std::string& value, const std::string& comment) {
  char line[96];
  // The keyword is padded or cut to 8 characters and the value is right-justified in 20 columns,
  // so it ends at column 30; snprintf cuts anything past 95 characters before Card cuts to 80.
  std::snprintf(line, sizeof line, "%-8.8s= %20s / %s", key.c_str(), value.c_str(), comment.c_str());
  return Card(line);
}

std::string StringCard(const std::string& key, const std::string& value, const std::string& comment) {
  char line[96];
  // The quoted string is padded to at least 8 characters inside the quotes.
  std::snprintf(line, sizeof line, "%-8.8s= '%-8s' / %s", key.c_str(), value.c_str(), comment.c_str());
  return Card(line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_fits OUTPUT\n");
    return 2;
  }
  const int width = 64;
  const int height = 48;

  std::vector<std::string> cards = {
      ValueCard("SIMPLE", "T", "file conforms to FITS standard"),
      ValueCard("BITPIX", "16", "16-bit signed integers"),
      ValueCard("NAXIS", "2", "two-dimensional image"),
      ValueCard("NAXIS1", std::to_string(width), "columns"),
      ValueCard("NAXIS2", std::to_string(height), "rows"),
      ValueCard("BSCALE", "1.0", "physical = BZERO + BSCALE * stored"),
      ValueCard("BZERO", "32768.0", "unsigned 16-bit data"),
      StringCard("OBJECT", "SA98", "field name"),
      StringCard("FILTER", "V", "filter name"),
      StringCard("DATE-OBS", "2004-05-12", "UT date of exposure start"),
      StringCard("TIME-OBS", "21:03:15", "UT time of exposure start"),
      ValueCard("EXPTIME", "30.0", "exposure time [s]"),
      Card("END"),
  };
  // Thirteen cards give 1040 bytes, which the loop below pads with blank cards to one 2880-byte
  // block.
  std::string bytes;
  for (const std::string& card : cards) bytes += card;
  while (bytes.size() % 2880 != 0) bytes += std::string(80, ' ');

  // Sky of 1000 counts with a fixed pseudo-random noise, plus Gaussian stars.
  struct Star {
    double x, y, peak, sigma;
  };
  const Star stars[] = {{15.3, 12.7, 20000, 1.4}, {40.8, 30.2, 8000, 1.6}, {52.1, 9.5, 45000, 1.3}};
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Linear congruential step; only its top 8 bits are used, giving noise from -20 to +20
      // counts around the sky of 1000.
      seed = seed * 1664525u + 1013904223u;
      double value = 1000.0 + static_cast<double>(seed >> 24) / 255.0 * 40.0 - 20.0;
      for (const Star& s : stars) {
        const double r2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
        value += s.peak * std::exp(-r2 / (2 * s.sigma * s.sigma));
      }
      // Values are clipped at 65535 before rounding; the sky of at least 980 keeps them above 0.
      const long counts = std::lround(std::fmin(value, 65535.0));
      // The stored value is the physical value minus BZERO, wrapped into 16 bits: 1000 counts
      // gives -31768, whose bit pattern 0x83E8 is written high byte first.
      const auto stored = static_cast<std::uint16_t>(static_cast<std::int32_t>(counts) - 32768);
      bytes += static_cast<char>(stored >> 8);
      bytes += static_cast<char>(stored & 0xFF);
    }
  }
  while (bytes.size() % 2880 != 0) bytes += '\0';

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, so a failure to open, write or flush all show up here.
  if (!out) {
    std::fprintf(stderr, "make_sample_fits: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
