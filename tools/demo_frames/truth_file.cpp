/*
 * Writes a Truth to a line-based text file and parses it back. WriteTruthFile emits one CENTRE
 * record and one CAMERA record, then a VARIABLE record per planted variable and a FRAME record per
 * rendered frame. ReadTruthFile accepts the records in any order: CENTRE and CAMERA overwrite the
 * scalar fields, and VARIABLE and FRAME append to the two vectors.
 */
#include "tools/demo_frames/truth_file.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace demo {

bool WriteTruthFile(const std::string& path, const Truth& truth, std::string& error) {
  std::ofstream out(path);
  if (!out) {
    error = "cannot create " + path;
    return false;
  }
  out << "# Demo field truth: planted variables (J2000.0) and the frames rendered\n";
  // std::fixed and each setprecision stay in force until changed, so every number after a
  // setprecision call gets that many decimals; for example, rotation gets 4 like pixelScale.
  out << std::fixed;
  out << "CENTRE " << std::setprecision(7) << truth.centreRa << ' ' << truth.centreDec << '\n';
  out << "CAMERA " << truth.width << ' ' << truth.height << ' ' << std::setprecision(4)
      << truth.pixelScale << ' ' << truth.rotation << ' ' << (truth.mirrorX ? 1 : 0) << '\n';
  for (const TruthVariable& v : truth.variables) {
    // The name is quoted so it may contain spaces; the FRAME file name is not quoted, so it reads
    // back only as one whitespace-free token.
    out << "VARIABLE " << std::quoted(v.name) << ' ' << std::setprecision(7) << v.ra << ' '
        << v.dec << ' ' << v.period << ' ' << std::setprecision(3) << v.brightMag << ' '
        << v.faintMag << '\n';
  }
  for (const TruthFrame& f : truth.frames) {
    out << "FRAME " << f.fileName << ' ' << std::setprecision(6) << f.midJd << ' '
        << std::setprecision(3) << f.shiftX << ' ' << f.shiftY << ' ' << f.fwhm << ' ' << f.sky
        << '\n';
  }
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadTruthFile(const std::string& path, Truth& truth, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Starts from a default Truth so nothing of the caller's value survives; after a failed read,
  // truth holds the records read so far.
  truth = Truth{};
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Drops the carriage return of CRLF files before the blank and comment checks.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    bool ok = true;
    if (kind == "CENTRE") {
      ok = static_cast<bool>(fields >> truth.centreRa >> truth.centreDec);
    } else if (kind == "CAMERA") {
      int mirror = 0;
      ok = static_cast<bool>(fields >> truth.width >> truth.height >> truth.pixelScale >>
                             truth.rotation >> mirror);
      truth.mirrorX = mirror != 0;
    } else if (kind == "VARIABLE") {
      TruthVariable v;
      ok = static_cast<bool>(fields >> std::quoted(v.name) >> v.ra >> v.dec >> v.period >>
                             v.brightMag >> v.faintMag);
      if (ok) truth.variables.push_back(v);
    } else if (kind == "FRAME") {
      TruthFrame f;
      ok = static_cast<bool>(fields >> f.fileName >> f.midJd >> f.shiftX >> f.shiftY >> f.fwhm >>
                             f.sky);
      if (ok) truth.frames.push_back(f);
    } else {
      // An unknown keyword, or a line holding only whitespace, fails the whole read; values left
      // over after a record's fields are not checked.
      ok = false;
    }
    if (!ok) {
      error = path + ":" + std::to_string(lineNumber) + ": cannot read the record";
      return false;
    }
  }
  return true;
}

}  // namespace demo
