// Brightness of the demo field's variable stars as a function of time.
#pragma once

#include <string>

namespace demo {

// Eclipsing binary on a circular orbit seen edge-on, two discs of equal
// size: during an eclipse the light lost grows with the overlapping area of
// the discs, reaching primaryMinMag at phase 0 and secondaryMinMag at phase
// 0.5. Each eclipse lasts eclipseWidth of the period (first to last
// contact). A close pair is also tidally distorted: its light varies by
// `ellipsoidal` magnitudes between quadrature (maxMag, phases 0.25 and 0.75)
// and conjunction; the minima keep their given magnitudes.
struct EclipsingBinary {
  double period = 0.0;       // days
  double epochMinimum = 0.0; // JD of a primary minimum
  double maxMag = 0.0;
  double primaryMinMag = 0.0;
  double secondaryMinMag = 0.0;
  double eclipseWidth = 0.0; // fraction of the period, first to last contact
  double ellipsoidal = 0.0;  // magnitudes, quadrature to conjunction
};

// V magnitude at `jd`.
double Magnitude(const EclipsingBinary& star, double jd);

// Fraction (0..1) of one disc covered by the other at orbital phase `phase`
// (cycles from mid-eclipse) for discs that touch at +-eclipseWidth / 2.
double EclipsedFraction(double phase, double eclipseWidth);

// Pulsating star: a fast rise over riseFraction of the cycle, then a slower
// linear-ish decline, smoothed by its first harmonics (an RR Lyrae-like
// shape when riseFraction is small, a sinusoid when it is 0.5).
struct PulsatingStar {
  double period = 0.0;        // days
  double epochMaximum = 0.0;  // JD of a maximum
  double meanMag = 0.0;       // mean of maximum and minimum
  double amplitude = 0.0;     // full amplitude, magnitudes
  double riseFraction = 0.5;  // share of the cycle spent brightening (0 < r < 1)
};

double Magnitude(const PulsatingStar& star, double jd);

// Phase in [0, 1) of `jd` for a period and epoch.
double Phase(double jd, double epoch, double period);

}  // namespace demo
