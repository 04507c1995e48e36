#include "tools/demo_frames/demo_field.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "common/angle_units.h"
#include "tools/demo_frames/source_catalogues.h"

namespace demo {
namespace {
using tellwyn::kRadiansPerDegree;

// Catalogue stars that may carry a planted variation: constant, neither
// faint nor bright, well inside the frame and with no other star (catalogue
// or background) within two arcminutes, so their light curves are clean.
std::vector<int> PlantCandidates(const DemoField& field) {
  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(field.stars.size()); ++i) {
    const FieldStar& s = field.stars[i];
    if (s.catalogueIndex < 0 || s.variable >= 0 || s.gcvsNumber != 0) continue;
    if (s.vmag < 9.3 || s.vmag > 10.0) continue;
    const double d = SeparationArcsec(s.ra, s.dec, field.centreRa, field.centreDec) / 3600.0;
    if (d < 0.3 || d > 1.2) continue;
    bool crowded = false;
    for (const FieldStar& o : field.stars) {
      if (&o == &s) continue;
      if (SeparationArcsec(s.ra, s.dec, o.ra, o.dec) < 120.0) {
        crowded = true;
        break;
      }
    }
    if (!crowded) candidates.push_back(i);
  }
  // Nearest to the centre first: they stay in every frame.
  std::sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return SeparationArcsec(field.stars[a].ra, field.stars[a].dec, field.centreRa, field.centreDec) <
           SeparationArcsec(field.stars[b].ra, field.stars[b].dec, field.centreRa, field.centreDec);
  });
  return candidates;
}

}  // namespace

EclipsingBinary RtAndElements() {
  EclipsingBinary e;
  e.period = 0.6289216;
  e.epochMinimum = 2451421.737;
  e.maxMag = 8.97;
  e.primaryMinMag = 9.83;
  e.secondaryMinMag = 9.28;
  e.eclipseWidth = 0.17;
  // A 0.63-day pair of this eclipse width is close enough for its stars to
  // be distorted: a few hundredths of a magnitude of ellipsoidal light.
  e.ellipsoidal = 0.04;
  return e;
}

double SeparationArcsec(double ra1, double dec1, double ra2, double dec2) {
  const double a1 = ra1 * 15.0 * kRadiansPerDegree, a2 = ra2 * 15.0 * kRadiansPerDegree;
  const double d1 = dec1 * kRadiansPerDegree, d2 = dec2 * kRadiansPerDegree;
  // Haversine: accurate at the small separations that matter here.
  const double sd = std::sin((d2 - d1) / 2.0), sa = std::sin((a2 - a1) / 2.0);
  const double h = sd * sd + std::cos(d1) * std::cos(d2) * sa * sa;
  return 2.0 * std::asin(std::min(1.0, std::sqrt(h))) / kRadiansPerDegree * 3600.0;
}

DemoFieldRequest FieldRequestFor(const std::string& catalogsFolder, int size, double rotation,
                                 int seed) {
  DemoFieldRequest request;
  request.tychoPath = catalogsFolder + "/tycho2.cat";
  request.gcvsPath = catalogsFolder + "/gcvs.cat";
  request.camera.width = size;
  request.camera.height = size;
  request.camera.rotation = rotation;
  request.backgroundStars = static_cast<int>(700.0 * size * size / (1024.0 * 1024.0));
  request.seed += static_cast<uint64_t>(seed);
  return request;
}

bool BuildDemoField(const DemoFieldRequest& request, DemoField& field, std::string& error) {
  std::vector<TychoStar> tycho;
  std::vector<GcvsStar> gcvs;
  if (!ReadTychoCatalogue(request.tychoPath, tycho, error)) return false;
  if (!ReadGcvsList(request.gcvsPath, gcvs, error)) return false;

  field = DemoField{};
  field.centreRa = request.centreRa;
  field.centreDec = request.centreDec;
  field.camera = request.camera;

  for (int i = 0; i < static_cast<int>(tycho.size()); ++i) {
    const TychoStar& t = tycho[i];
    FieldStar s;
    s.catalogueIndex = i;
    s.ra = t.ra;
    s.dec = t.dec;
    s.pmRa = t.pmRa / std::cos(t.dec * kRadiansPerDegree);
    s.pmDec = t.pmDec;
    s.vmag = t.vmag;
    for (const GcvsStar& g : gcvs)
      if (SeparationArcsec(g.ra, g.dec, t.ra, t.dec) < 10.0) s.gcvsNumber = g.number;
    field.stars.push_back(s);
  }

  // RT And: the catalogue star at its position.
  int rtAnd = -1;
  double best = 10.0;
  for (int i = 0; i < static_cast<int>(field.stars.size()); ++i) {
    const double d = SeparationArcsec(field.stars[i].ra, field.stars[i].dec, kRtAndRa, kRtAndDec);
    if (d < best) {
      best = d;
      rtAnd = i;
    }
  }
  if (rtAnd < 0) {
    error = "RT And is not in the Tycho-2 extract";
    return false;
  }
  VariableStar rt;
  rt.name = "RT And";
  rt.star = rtAnd;
  rt.eclipsing = true;
  rt.eclipses = RtAndElements();
  rt.period = rt.eclipses.period;
  rt.brightMag = rt.eclipses.maxMag;
  rt.faintMag = rt.eclipses.primaryMinMag;
  field.stars[rtAnd].vmag = rt.brightMag;
  field.stars[rtAnd].variable = 0;
  field.variables.push_back(rt);

  // Synthetic background stars, fixed on the sky and spread over the frame;
  // counts rise towards fainter magnitudes as for a real field (about x2 per
  // magnitude). They stay 15 px inside the edges, so that the pointing
  // offsets do not move them in and out of the reducer's border, and out of
  // the light and sky annulus of other stars: 100" (7 px) from catalogue
  // stars and 60" from each other. Blends and half-seen stars are left to
  // the real catalogue stars.
  std::mt19937_64 random(request.seed);
  const CameraGeometry& cam = request.camera;
  std::uniform_real_distribution<double> ux(15.0, cam.width - 15.0);
  std::uniform_real_distribution<double> uy(15.0, cam.height - 15.0);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  const double k = std::log(2.0);  // growth per magnitude
  const double lo = std::exp(k * request.backgroundBright), hi = std::exp(k * request.backgroundFaint);
  const int catalogueStars = static_cast<int>(field.stars.size());
  for (int i = 0; i < request.backgroundStars; ++i) {
    FieldStar s;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      double xi, eta;
      PixelToStandard(cam, ux(random), uy(random), xi, eta);
      SkyFromStandard(request.centreRa, request.centreDec, xi, eta, s.ra, s.dec);
      bool clear = true;
      for (int j = 0; j < static_cast<int>(field.stars.size()) && clear; ++j) {
        const FieldStar& o = field.stars[j];
        const double limit = j < catalogueStars ? 100.0 : 60.0;
        if (std::abs(o.dec - s.dec) < 0.03 && SeparationArcsec(s.ra, s.dec, o.ra, o.dec) < limit)
          clear = false;
      }
      if (clear) break;
    }
    s.vmag = std::log(lo + u01(random) * (hi - lo)) / k;
    field.stars.push_back(s);
  }

  // Two planted pulsators: a sinusoid-like one and an RR Lyrae-like one,
  // on catalogue stars at least half a degree apart.
  const std::vector<int> candidates = PlantCandidates(field);
  const PulsatingStar shapes[2] = {
      {1.7632, 2460560.312, 0.0, 0.30, 0.5},
      {0.4137, 2460561.051, 0.0, 0.45, 0.18},
  };
  std::vector<int> chosen;
  for (int c : candidates) {
    if (chosen.size() == 2) break;
    bool apart = true;
    for (int o : chosen)
      if (SeparationArcsec(field.stars[c].ra, field.stars[c].dec, field.stars[o].ra,
                           field.stars[o].dec) < 1800.0)
        apart = false;
    if (apart) chosen.push_back(c);
  }
  for (size_t k = 0; k < chosen.size(); ++k) {
    VariableStar v;
    v.name = "Demo V" + std::to_string(k + 1);
    v.star = chosen[k];
    v.pulsation = shapes[k];
    v.pulsation.meanMag = field.stars[chosen[k]].vmag;
    v.period = v.pulsation.period;
    v.brightMag = v.pulsation.meanMag - v.pulsation.amplitude / 2.0;
    v.faintMag = v.pulsation.meanMag + v.pulsation.amplitude / 2.0;
    field.stars[chosen[k]].variable = static_cast<int>(field.variables.size());
    field.variables.push_back(v);
  }

  return true;
}

double StarMagnitude(const DemoField& field, const FieldStar& star, double jd) {
  if (star.variable < 0) return star.vmag;
  const VariableStar& v = field.variables[star.variable];
  return v.eclipsing ? Magnitude(v.eclipses, jd) : Magnitude(v.pulsation, jd);
}

}  // namespace demo
