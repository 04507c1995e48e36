/*
 * Builds the synthetic field and writes catalogue files. MakeSyntheticField draws random catalogue
 * rows around a centre and passes each through the catalogue text format. It then precesses each
 * row to the frame's epoch and projects it with SkyToPixel. Frame stars that fall off the frame
 * are dropped, and faint stars with no catalogue row may be added. SkyToPixel is also what tests
 * use to check solved sky positions, and WriteApcFile turns the rows into an APC file.
 */
#include "reducer/astrometry/tests/synthetic_field.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "common/angle_units.h"
#include "common/astro_time.h"

namespace kestrune::testing {

// xi and eta come out in degrees. Times 3600 over the scale they become pixels, and the same
// shift-and-rotate as the matching transform then gives frame pixels.
void SkyToPixel(const SyntheticFieldOptions& o, double ra, double dec, double& x, double& y) {
  double xi = 0.0, eta = 0.0;
  StandardCoordinates(o.centreRa, o.centreDec, ra, dec, xi, eta);
  const double X = -xi * 3600.0 / o.scale;
  const double Y = eta * 3600.0 / o.scale;
  const double phi = o.rotation * tellwyn::kRadiansPerDegreeAstrometric;
  const double c = std::cos(phi), s = std::sin(phi);
  const int w2 = o.width / 2, h2 = o.height / 2;
  // The centre pixel maps to X = Y = 0.
  const double dx = -(w2 * c + h2 * s);
  const double dy = -(-w2 * s + h2 * c);
  const double a = X - dx, b = Y - dy;
  x = a * c - b * s;
  y = a * s + b * c;
}

SyntheticField MakeSyntheticField(const SyntheticFieldOptions& o) {
  std::mt19937 random(o.seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> magnitude(6.0, 11.0);
  SyntheticField field;
  for (int i = 0; i < o.catalogueStars; ++i) {
    CatalogueRow row;
    row.dec = o.centreDec + o.halfHeight * unit(random);
    const double cosDec = std::cos(row.dec * tellwyn::kRadiansPerDegreeAstrometric);
    // The RA spread is divided by 15 (degrees to hours) and by cos(dec), so the span on the sky is
    // halfWidth degrees at any declination.
    row.ra = o.centreRa + o.halfWidth * unit(random) / 15.0 / cosDec;
    if (row.ra < 0.0) row.ra += 24.0;
    if (row.ra >= 24.0) row.ra -= 24.0;
    row.mag = magnitude(random);
    // Through the file's text so the truth is what a reader gets back.
    CatalogueRow parsed;
    ParseCatalogueRow(FormatCatalogueRow(row), parsed);
    field.rows.push_back(parsed);
  }
  // The distribution needs a positive sigma, so 1.0 is used when noise is off. It is then never
  // sampled.
  std::normal_distribution<double> noise(0.0, o.positionNoise > 0.0 ? o.positionNoise : 1.0);
  for (size_t r = 0; r < field.rows.size(); ++r) {
    double ra = 0.0, dec = 0.0;
    // Rows are J2000.0 positions with proper motion. The frame shows them at o.epoch, while the
    // frame stars below keep the J2000.0 position as truth.
    astro::PrecessCoordinates(field.rows[r].ra, field.rows[r].dec, 2000.0, field.rows[r].pmRa,
                              field.rows[r].pmDec, ra, dec, o.epoch);
    double x = 0.0, y = 0.0;
    SkyToPixel(o, ra, dec, x, y);
    if (o.positionNoise > 0.0) {
      x += noise(random);
      y += noise(random);
    }
    // Stars off the frame or within a pixel of its edge are skipped. That is why frame can hold
    // fewer stars than rows, and why rowOfFrameStar maps each one back.
    if (x < 1.0 || y < 1.0 || x > o.width - 1.0 || y > o.height - 1.0) continue;
    StarEntry s;
    s.index = static_cast<int>(field.frame.size());
    s.x = x;
    s.y = y;
    s.mag = field.rows[r].mag + o.magOffset;
    s.magErr = 0.01;
    s.fwhm = 2.5f;
    s.shift = 0.1f;
    s.ra = field.rows[r].ra;
    s.dec = field.rows[r].dec;
    field.frame.push_back(s);
    field.rowOfFrameStar.push_back(static_cast<int>(r));
  }
  // Extra stars lie at least 2 pixels inside the edges. They are fainter than the 6 to 11 range of
  // catalogue magnitudes.
  std::uniform_real_distribution<double> px(2.0, o.width - 2.0), py(2.0, o.height - 2.0);
  std::uniform_real_distribution<double> faint(11.5, 14.0);
  for (int i = 0; i < o.extraFrameStars; ++i) {
    StarEntry s;
    s.index = static_cast<int>(field.frame.size());
    s.x = px(random);
    s.y = py(random);
    s.mag = faint(random) + o.magOffset;
    s.magErr = 0.05;
    s.fwhm = 2.5f;
    s.shift = 0.1f;
    s.ra = s.dec = -99.0;  // no known position
    field.frame.push_back(s);
    field.rowOfFrameStar.push_back(-1);
  }
  return field;
}

void WriteApcFile(const std::string& path, const std::string& name, double centreRa,
                  double centreDec, const std::vector<CatalogueRow>& rows) {
  std::ofstream out(path, std::ios::binary);
  // RA hours are split into whole hours, minutes and seconds by truncation.
  const int h = static_cast<int>(centreRa);
  const int m = static_cast<int>((centreRa - h) * 60.0);
  const int s = static_cast<int>(((centreRa - h) * 60.0 - m) * 60.0);
  // Declination is split from its absolute value, and the sign goes on the degrees. The seconds
  // field is written as 0, and the line ends in CR LF.
  const double a = std::fabs(centreDec);
  const int d = static_cast<int>(a);
  const int dm = static_cast<int>((a - d) * 60.0);
  char header[128];
  std::snprintf(header, sizeof header, "%s %2dh%2dm%2ds %3dd%2dm%2ds\r\n", name.c_str(), h, m, s,
                centreDec < 0 ? -d : d, dm, 0);
  out << header;
  for (const CatalogueRow& row : rows) out << FormatCatalogueRow(row);
}

}  // namespace kestrune::testing
