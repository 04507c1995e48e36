// Phase-folded light curve of one star: "<star file name>-<filter>-phase.dat"
// in the VARIABLES folder, one "%9.6f %12.6f %12.6f" line (phase, magnitude
// + offset, error) per cell, sorted by phase, CR LF line ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

struct PhasePoint {
  double phase = 0.0;  // 0 <= phase < 1
  double mag = 0.0;
  double err = 0.0;
};

// The phase of time `t` for a period and epoch: frac((t - epoch) / period)
// in [0, 1).
double FoldPhase(double t, double epoch, double period);

// Folds the star's cells (time order; times as the light-curve export writes
// them: heliocentric JD with exportHjd, else JD) and sorts them by phase.
// `epoch` is a full JD; without one the first cell's time is phase 0.
std::vector<PhasePoint> FoldLightCurve(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                                       double period, const double* epoch);

std::filesystem::path PhaseCurvePath(const std::filesystem::path& variablesFolder, const std::string& starFileName,
                                     const std::string& fieldName);

// Writes the folded curve. A period that is not a positive finite number
// refuses with a message and writes nothing. Confirms with "The phase
// curve printed to file:\n'<path>'." under "Message".
bool ExportPhaseCurve(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings, double period,
                      const double* epoch, const std::filesystem::path& variablesFolder, DatabaseSink& sink);

}  // namespace morvane
