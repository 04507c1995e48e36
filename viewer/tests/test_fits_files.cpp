/*
 * Builds small FITS files byte by byte for the tests and runs external reference tools on them.
 * Card and MakeHeader produce 80-character cards, and WriteFits joins them and appends big-endian
 * pixel data padded to the 2880-byte block. ScratchFolder hands out folders under one per-process
 * folder, which a static object removes at exit. RunCommand feeds AstropyPixels and
 * FitsverifyErrors, and both of them parse the tools' text output.
 */
#include "viewer/tests/test_fits_files.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace vantreel_test {

std::string Card(const std::string& keyword, const std::string& value) {
  std::string card = keyword;
  card.resize(8, ' ');
  // The keyword is padded to 8 columns and followed by "= ", so the value field starts in column
  // 11, as FITS fixed format expects.
  card += "= " + value;
  card.resize(80, ' ');
  return card;
}

static std::string IntValue(int v) {
  char text[32];
  // Right-justified in 20 characters, which puts the last digit in column 30, the fixed-format
  // place for integers.
  std::snprintf(text, sizeof text, "%20d", v);
  return text;
}

std::vector<std::string> MakeHeader(int bitpix, int width, int height,
                                    const std::vector<std::string>& extra, int totalCards) {
  std::vector<std::string> cards;
  cards.push_back(Card("SIMPLE", "                   T"));
  cards.push_back(Card("BITPIX", IntValue(bitpix)));
  cards.push_back(Card("NAXIS", IntValue(2)));
  cards.push_back(Card("NAXIS1", IntValue(width)));
  cards.push_back(Card("NAXIS2", IntValue(height)));
  for (const std::string& e : extra) {
    std::string c = e;
    c.resize(80, ' ');
    cards.push_back(c);
  }
  std::size_t total = static_cast<std::size_t>(totalCards);
  // Leaves room for at least the END card, then rounds up to whole 36-card (2880-byte) blocks; for
  // example, 5 cards and totalCards 72 give 72.
  if (total < cards.size() + 1) total = cards.size() + 1;
  total = (total + 35) / 36 * 36;
  // COMMENT cards move END into the last block, so every block is header.
  std::string filler = "COMMENT   filler";
  filler.resize(80, ' ');
  while (cards.size() < total - 36) cards.push_back(filler);
  std::string end = "END";
  end.resize(80, ' ');
  cards.push_back(end);
  cards.resize(total, std::string(80, ' '));
  return cards;
}

void WriteFits(const std::filesystem::path& path, const std::vector<std::string>& cards,
               int bitpix, const std::vector<double>& stored, std::size_t cutBytes) {
  std::string bytes;
  for (const std::string& c : cards) bytes += c;
  std::string data;
  for (double v : stored) {
    std::uint32_t word = 0;
    int size = 4;
    // The integer types pass through the signed type of their width; -16 is written as an unsigned
    // 16-bit value; any other bitpix writes the float's bits.
    if (bitpix == 16) {
      word = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
      size = 2;
    } else if (bitpix == -16) {
      word = static_cast<std::uint16_t>(v);
      size = 2;
    } else if (bitpix == 32) {
      word = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    } else {
      const float f = static_cast<float>(v);
      std::memcpy(&word, &f, 4);
    }
    // Most significant byte first: a 16-bit 1 is written as 00 01.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
      data.push_back(static_cast<char>((word >> shift) & 0xFF));
    }
  }
  if (cutBytes > 0) {
    // Cutting more bytes than exist leaves no pixel data at all, and the data is never padded in
    // this branch.
    data.resize(data.size() > cutBytes ? data.size() - cutBytes : 0);
  } else {
    // For example, six 16-bit values (12 bytes) are padded with zeros to 2880.
    data.resize((data.size() + 2879) / 2880 * 2880, '\0');
  }
  std::ofstream out(path, std::ios::binary);
  out << bytes << data;
  if (!out) throw std::runtime_error("cannot write test file " + path.string());
}

namespace {
std::filesystem::path ProcessFolder() {
  // The process id keeps concurrent test runs from sharing or deleting each other's folders.
  return std::filesystem::temp_directory_path() / ("vantreel-test-" + std::to_string(::getpid()));
}

// Removes this run's scratch folders when the test program ends.
struct ScratchCleanup {
  ~ScratchCleanup() {
    // The error_code overload keeps a failed removal from throwing during program exit.
    std::error_code ignored;
    std::filesystem::remove_all(ProcessFolder(), ignored);
  }
} scratchCleanup;
}  // namespace

std::filesystem::path ScratchFolder(const std::string& name) {
  std::filesystem::path folder = ProcessFolder() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  // Also -1 when the command ended without a normal exit, for example on a signal.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

std::vector<std::vector<double>> AstropyPixels(const std::vector<std::filesystem::path>& files,
                                               bool& ok) {
  std::string command = std::string(REFERENCE_PYTHON) +
                        " -c 'import sys\n"
                        "from astropy.io import fits\n"
                        "for name in sys.argv[1:]:\n"
                        "    with fits.open(name) as f:\n"
                        "        d = f[0].data.astype(\"float64\").ravel()\n"
                        "        print(\" \".join(repr(float(x)) for x in d))\n'";
  // Each path is put in single quotes so spaces survive the shell; the script prints one line of
  // space-separated values per file.
  for (const auto& f : files) command += " '" + f.string() + "'";
  // stderr is merged into the output, so only the exit status decides ok.
  command += " 2>&1";
  int status = 0;
  const std::string output = RunCommand(command, status);
  std::vector<std::vector<double>> result;
  ok = status == 0;
  if (!ok) {
    // On failure the result is one empty vector, whatever the number of files.
    result.push_back({});
    return result;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream values(line);
    std::vector<double> row;
    double v = 0;
    while (values >> v) row.push_back(v);
    result.push_back(row);
  }
  return result;
}

int FitsverifyErrors(const std::filesystem::path& file, std::string& report) {
  int status = 0;
  report = RunCommand(std::string(FITSVERIFY_PROGRAM) + " -q '" + file.string() + "' 2>&1", status);
  std::smatch match;
  const std::regex errors("([0-9]+) error");
  // This check comes first, so any report containing "OK:" counts as zero errors; otherwise the
  // first "<n> error" count is used, and -1 if there is none.
  if (report.find("OK:") != std::string::npos) return 0;
  if (std::regex_search(report, match, errors)) return std::stoi(match[1]);
  return -1;
}

}  // namespace vantreel_test
