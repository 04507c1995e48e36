// The four text exports of a loaded database, written into the VARIABLES
// folder with CR LF line ends. Magnitudes carry the magnitude offset,
// sigmas do not. Each export confirms with a "Message" box naming the file,
// or reports "Could not open file!" (light curve: "Could not open file: "
// and the path) under "I/O Error!".
#pragma once

#include <filesystem>
#include <string>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"
#include "database/core/grid_model.h"

namespace morvane {

// The time a light curve carries for an observation at `jd`: jd itself, or
// with `heliocentric` its heliocentric JD for the star's mean position
// precessed from 2000.0 to the observation's epoch.
double LightCurveTime(double jd, const DatabaseStar& star, bool heliocentric);

// File names: <field>-list.dat, <field>-list.pht, <field>-MULTI.dat and
// <star name>-<first character of field>.dat.
std::filesystem::path StarListPath(const std::filesystem::path& variablesFolder, const std::string& fieldName);
std::filesystem::path PhtRowsPath(const std::filesystem::path& variablesFolder, const std::string& fieldName);
std::filesystem::path MulticolorPath(const std::filesystem::path& variablesFolder, const std::string& fieldName);
std::filesystem::path LightCurvePath(const std::filesystem::path& variablesFolder, const DatabaseStar& star,
                                     const std::string& fieldName);
// The same from a star's file name (with its "-2" ... suffix, star_file_names.h).
std::filesystem::path LightCurvePath(const std::filesystem::path& variablesFolder, const std::string& starFileName,
                                     const std::string& fieldName);

// "Export List of stars": one line per shown star in index order with
// "%s %6.3f %6.3f %3d %9.6f %9.5f %7.2f %s": name, mean + offset, sigma,
// cells, ra, dec, mean of all observation times, field name.
bool ExportStarList(const PhotometryDatabase& db, const DatabaseSettings& settings,
                    const std::filesystem::path& variablesFolder, DatabaseSink& sink);

// "Export as pht": one line per shown star in index order with
// "%12.6f %12.6f %10.4f %10.4f 1. 1. 1. ": ra, dec, mean + offset, sigma.
bool ExportPhtRows(const PhotometryDatabase& db, const DatabaseSettings& settings,
                   const std::filesystem::path& variablesFolder, DatabaseSink& sink);

// "export multicolor": for each grid data row, the texts of columns 0, 4, 5
// and 6 separated by single blanks (empty where the grid has no column).
bool ExportMulticolor(const DatabaseGridModel& grid, const std::string& fieldName,
                      const std::filesystem::path& variablesFolder, DatabaseSink& sink);

// "Save light curve": the cells of star `star` in time order with
// "%13.6f\t%12.6f\t%12.6f": time (JD, or heliocentric JD with exportHjd),
// mag + offset, err as stored. A shown star whose name an earlier shown
// star has is written as "<name>-2-<filter>.dat" (and so on), and the
// sink is told.
bool ExportLightCurve(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                      const std::filesystem::path& variablesFolder, DatabaseSink& sink);

// "Save light curve" for a grid row: the first star (index order) whose
// gridRow equals `row`; nothing and no message when there is none.
bool ExportLightCurveOfRow(const PhotometryDatabase& db, int row, const DatabaseSettings& settings,
                           const std::filesystem::path& variablesFolder, DatabaseSink& sink);

}  // namespace morvane
